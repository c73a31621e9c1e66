// diff and check: comparing two levels by meaning, and checking every level
// file under some folders on several threads.
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "inspector/level_check.h"
#include "inspector/level_diff.h"
#include "tools/cli_common.h"
#include "tools/progress_bar.h"

namespace ruvik::cli {
namespace {

// diff exits 1 for "different", as diff and cmp do; a file that cannot be
// read exits 2 (their code for trouble) instead of the table's 1.
constexpr int kDifferent = 1;

int Diff(const std::string& fileA, const std::string& fileB, const std::string& catalog,
         bool json) {
  if (!catalog.empty() && !std::filesystem::exists(catalog)) {
    Error("catalog " + catalog + ": no such file");
    return kCatalog;
  }
  // The second file loads (and hashes its texture pages) beside the first,
  // and beside the catalog, which is read for the first file's game before
  // that file loads.
  const std::string catalogFile = catalog.empty() ? DefaultCatalog() : catalog;
  Session a, b;
  int loadedB = kOk;
  PageHashes pagesB;
  std::thread other([&] {
    loadedB = LoadLevel(b.level, fileB);
    if (Loaded(loadedB)) pagesB = HashTexturePages(b.level);
  });
  EarlyCatalog early = ReadCatalogEarly(fileA, catalogFile);
  const int loadedA = LoadLevel(a.level, fileA);
  other.join();
  for (const int loaded : {loadedA, loadedB}) {
    if (loaded == kCannotRead) return kNotALevel;
    if (!Loaded(loaded)) return loaded;
  }
  try {
    const CatalogStatus status = PrepareForDiff(a, b, catalogFile, &early);
    if (!status.warning.empty()) Error(status.warning);
  } catch (const CatalogError& e) {
    Error(e.what());
    return kCatalog;
  }
  const LevelDiff diff = DiffLevels(a, b, nullptr, &pagesB);
  if (json) {
    std::cout << DiffToJson(diff, a, fileA, b, fileB).dump(2) << "\n";
  } else {
    PrintLines(DiffToText(diff));
  }
  // A damaged input is reported (its damage went to standard error) before
  // the difference.
  if (loadedA == kIncomplete || loadedB == kIncomplete) return kIncomplete;
  return diff.Equal() ? kOk : kDifferent;
}

int Check(const std::vector<std::string>& paths, bool json, int jobs) {
  std::vector<std::string> missing;
  const std::vector<std::string> files = FindLevelFiles(paths, missing);
  for (const std::string& m : missing) Error("no such file or folder: " + m);
  std::vector<CheckResult> results;
  {
    ProgressBar bar("checking");
    results = CheckLevelFiles(files, jobs,
                              [&bar](size_t done, size_t total) { bar.Update(done, total); });
  }
  if (json) {
    std::cout << CheckToJson(results).dump(2) << "\n";
  } else {
    PrintLines(CheckToText(results));
  }
  if (!missing.empty()) return kCannotRead;
  for (const CheckResult& r : results) {
    if (!r.Ok()) return kIncomplete;
  }
  return kOk;
}

}  // namespace

void AddCompareCommands(Commands& c) {
  struct Options {
    std::string a, b;
    std::vector<std::string> paths;
    bool json = false;
    int jobs = 0;
  };
  auto o = std::make_shared<Options>();
  const std::string& catalog = c.catalog();

  auto* diff = c.Add("diff", "Show what differs in meaning between two levels of the same game",
                     [o, &catalog] { return Diff(o->a, o->b, catalog, o->json); });
  diff->add_option("A", o->a, "First level file")->required();
  diff->add_option("B", o->b, "Second level file")->required();
  diff->add_flag("--json", o->json, "Print the differences as JSON (a versioned document)");
  diff->footer(
      "diff exits 0 when the levels are equal in meaning and 1 when they differ; a file that "
      "is missing or cannot be read exits 2; a damaged input exits 4 after the report; other "
      "codes as below.\n" +
      std::string(kExitCodes));

  auto* check = c.Add("check",
                      "Check every level file under the given files and folders: game, rooms, "
                      "items, damage, and whether an unedited save is byte-identical",
                      [o] {
                        const unsigned cores = std::thread::hardware_concurrency();
                        const int jobs =
                            o->jobs > 0 ? o->jobs : static_cast<int>(cores ? cores : 1);
                        return Check(o->paths, o->json, jobs);
                      });
  check->add_option("PATH", o->paths, "Level files and folders (searched recursively)")->required();
  check->add_flag("--json", o->json, "Print the report as JSON (a versioned document)");
  check->add_option("--jobs,-j", o->jobs, "Files loaded at once (default: all cores)")
      ->check(CLI::PositiveNumber);
  check->footer(
      "check exits 0 when every file is sound and saves byte-identical, 4 when any is not "
      "(damaged, not a level, unreadable, or its save differs), 1 when a PATH does not exist.\n" +
      std::string(kExitCodes));
}

}  // namespace ruvik::cli
