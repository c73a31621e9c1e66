#include "inspector/level_check.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "inspector/texts.h"
#include "level/side_by_side.h"
#include "level/trlevel.h"

namespace ruvik {

namespace fs = std::filesystem;

bool HasLevelExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".phd" || ext == ".tub" || ext == ".tr2" || ext == ".trg" || ext == ".tr4" ||
         ext == ".trc";
}

std::vector<std::string> FindLevelFiles(const std::vector<std::string>& paths,
                                        std::vector<std::string>& missing) {
  std::vector<std::string> files;
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!fs::exists(p, ec)) {
      missing.push_back(p);
      continue;
    }
    if (!fs::is_directory(p, ec)) {
      files.push_back(p);
      continue;
    }
    std::vector<std::string> found;
    // Unreadable sub-folders are skipped rather than ending the walk.
    for (auto it =
             fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code fileEc;
      if (it->is_regular_file(fileEc) && HasLevelExtension(it->path().string())) {
        found.push_back(it->path().string());
      }
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

const char* CheckStatusName(CheckStatus s) {
  switch (s) {
    case CheckStatus::kSound:
      return "sound";
    case CheckStatus::kUnreadable:
      return "unreadable";
    case CheckStatus::kNotALevel:
      return "not a level";
    case CheckStatus::kUnloadable:
      return "unloadable";
    case CheckStatus::kDamaged:
      return "damaged";
  }
  return "";
}

CheckResult CheckLevelFile(const std::string& path) {
  CheckResult r;
  r.file = path;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    r.status = CheckStatus::kUnreadable;
    r.error = fs::exists(path, ec) ? "not a regular file" : "no such file";
    return r;
  }
  // One read of the whole file (a byte-wise stream copy took longer than
  // loading the level).
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  size_t length = 0;
  std::unique_ptr<uint8_t[]> raw;
  if (in) {
    length = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
    raw = std::make_unique_for_overwrite<uint8_t[]>(length);  // read over, never zeroed
    in.seekg(0);
    in.read(reinterpret_cast<char*>(raw.get()), static_cast<std::streamsize>(length));
  }
  if (!in || in.gcount() != static_cast<std::streamsize>(length)) {
    r.status = CheckStatus::kUnreadable;
    r.error = "cannot be read";
    return r;
  }
  Ttrlevel level;
  try {
    if (level.LoadFromMemory(raw.get(), length, path) != 0) {
      r.status = CheckStatus::kNotALevel;
      r.error = NotALevelMessage(path);
      return r;
    }
  } catch (const FileError& e) {
    r.status = CheckStatus::kUnreadable;
    r.error = e.what();
    return r;
  } catch (const std::exception& e) {
    r.status = CheckStatus::kUnloadable;
    r.error = e.what();
    return r;
  }
  r.code = level.LevelVersion;
  r.rooms = level.numRooms;
  r.items = CombinedItemCount(level);
  r.damage = level.damage;
  r.status = level.damage.empty() ? CheckStatus::kSound : CheckStatus::kDamaged;
  try {
    const Bytes saved = level.SaveToMemory(path);
    if (length >= 4 && raw[0] == 'Z' && raw[1] == 'L' && raw[2] == 'I' && raw[3] == 'B') {
      // A container is compared by its content: its stream is compressed anew.
      TZfile content;
      content.OpenMemory(raw.get(), length);
      r.saveIdentical =
          saved.size() == content.Size() && std::equal(saved.begin(), saved.end(), content.Data());
    } else {
      r.saveIdentical = saved.size() == length && std::equal(saved.begin(), saved.end(), raw.get());
    }
  } catch (const std::exception& e) {
    r.saveIdentical = false;
    r.error = std::string("save failed: ") + e.what();
  }
  return r;
}

namespace {

// A folder check allocates and frees the same large buffers file after file
// (tens of MiB for a fourth-game level). By default glibc gives such blocks
// back to the kernel on free, and the next file pays again for faulting the
// pages in and having them zeroed, which the threads of a check then do at
// the same time. Freed memory is kept in the heap for the next file instead.
void KeepFreedMemoryForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  });
}

}  // namespace

std::vector<CheckResult> CheckLevelFiles(const std::vector<std::string>& files, int jobs,
                                         const CheckProgress& progress) {
  KeepFreedMemoryForReuse();
  std::vector<CheckResult> results(files.size());
  // Largest files first, so that the threads finish close together; the
  // results stay in the order of `files`.
  std::vector<size_t> order(files.size());
  std::vector<uintmax_t> sizes(files.size(), 0);
  for (size_t i = 0; i < files.size(); ++i) {
    order[i] = i;
    std::error_code error;
    const uintmax_t size = fs::file_size(files[i], error);
    if (!error) sizes[i] = size;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::atomic<size_t> next{0};
  std::mutex progressLock;
  size_t done = 0;
  // `jobs` threads in all, each loading one file at a time. A load's chunks
  // are shared out among them rather than given a thread of their own, and a
  // thread helps with those before it takes its next file.
  const size_t threads = std::clamp<size_t>(jobs < 1 ? 1 : size_t(jobs), 1, files.size() + 1);
  WorkerGroup group(static_cast<int>(threads));
  const auto work = [&] {
    JoinWorkerGroup member(&group);
    for (size_t k = next++; k < files.size(); k = next++) {
      const size_t i = order[k];
      results[i] = CheckLevelFile(files[i]);
      if (progress) {
        std::lock_guard<std::mutex> lock(progressLock);
        progress(++done, files.size());
      }
      group.Help();
    }
    group.HelpUntilAllDone();
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      group.Withdraw(static_cast<int>(threads - t));  // no thread to be had: fewer do it all
      break;
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  return results;
}

nlohmann::ordered_json CheckToJson(const std::vector<CheckResult>& results) {
  using Json = nlohmann::ordered_json;
  Json j;
  j["version"] = kCheckJsonVersion;
  j["files"] = Json::array();
  size_t counts[5] = {}, identical = 0, ok = 0;
  for (const CheckResult& r : results) {
    ++counts[static_cast<int>(r.status)];
    if (r.saveIdentical.value_or(false)) ++identical;
    if (r.Ok()) ++ok;
    Json f;
    f["file"] = r.file;
    f["status"] = CheckStatusName(r.status);
    f["ok"] = r.Ok();
    if (!r.error.empty()) f["error"] = r.error;
    if (r.code != 0) {
      f["game"] = GameName(r.code);
      f["code"] = r.code;
      f["rooms"] = r.rooms;
      f["items"] = r.items;
    }
    Json damage = Json::array();
    for (const DamageEntry& e : r.damage.entries) damage.push_back(DescribeDamage(e));
    f["damage"] = damage;
    f["saveIdentical"] = r.saveIdentical ? Json(*r.saveIdentical) : Json(nullptr);
    j["files"].push_back(std::move(f));
  }
  j["summary"] = {{"files", results.size()},
                  {"ok", ok},
                  {"sound", counts[int(CheckStatus::kSound)]},
                  {"damaged", counts[int(CheckStatus::kDamaged)]},
                  {"unloadable", counts[int(CheckStatus::kUnloadable)]},
                  {"notALevel", counts[int(CheckStatus::kNotALevel)]},
                  {"unreadable", counts[int(CheckStatus::kUnreadable)]},
                  {"saveIdentical", identical}};
  return j;
}

namespace {
std::string Counted(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}
}  // namespace

std::vector<std::string> CheckToText(const std::vector<CheckResult>& results) {
  std::vector<std::string> lines;
  size_t ok = 0;
  for (const CheckResult& r : results) {
    if (r.Ok()) ++ok;
    std::string line = r.file + ": " + CheckStatusName(r.status);
    if (r.code != 0) {
      line += ", " + std::string(GameName(r.code)) + ", " + Counted(r.rooms, "room") + ", " +
              Counted(r.items, "item") + ", save " +
              (r.saveIdentical.value_or(false) ? "byte-identical" : "DIFFERS");
    }
    if (!r.error.empty()) line += " (" + r.error + ")";
    lines.push_back(line);
    for (const DamageEntry& e : r.damage.entries) lines.push_back("  " + DescribeDamage(e));
    if (r.damage.dropped > 0) {
      lines.push_back("  and " + std::to_string(r.damage.dropped) + " more damage entries");
    }
  }
  lines.push_back(Counted(static_cast<int>(results.size()), "file") + ", " + std::to_string(ok) +
                  " sound, " + std::to_string(results.size() - ok) + " with problems");
  return lines;
}

}  // namespace ruvik
