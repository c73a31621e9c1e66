// Checking many level files at once, as a mod project's CI does: which files
// under some folders are levels, whether each loads, what its damage report
// says, and whether an unedited save would give back the same bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "level/damage.h"

namespace ruvik {

// Version of the JSON document CheckToJson writes (see DiffToJson).
constexpr int kCheckJsonVersion = 1;

// True for the level file extensions, in any letter case: .phd .tub .tr2
// .trg .tr4 .trc.
bool HasLevelExtension(const std::string& path);

// The files to check: a file named in `paths` is taken whatever its name;
// a folder is walked recursively for files with a level extension. Sorted
// per folder, in the order of `paths`. Paths that do not exist go to `missing`.
std::vector<std::string> FindLevelFiles(const std::vector<std::string>& paths,
                                        std::vector<std::string>& missing);

enum class CheckStatus {
  kSound,       // loaded exactly in its layout
  kUnreadable,  // missing, a folder, or no permission to read
  kNotALevel,   // empty, too short, or an unknown signature
  kUnloadable,  // follows no known layout: nothing was loaded
  kDamaged,     // loaded, but incomplete or damaged (see `damage`)
};
const char* CheckStatusName(CheckStatus status);

struct CheckResult {
  std::string file;
  CheckStatus status = CheckStatus::kSound;
  std::string error;  // why a file did not load
  int code = 0;       // generation code, 0 when not loaded
  int rooms = 0, items = 0;
  DamageReport damage;
  // Whether saving the level unedited gives the bytes of the file (of its
  // content, for a "ZLIB" container); empty when it did not load.
  std::optional<bool> saveIdentical;
  // Sound and saved byte-identical.
  bool Ok() const { return status == CheckStatus::kSound && saveIdentical.value_or(false); }
};

// Loads one file and saves it in memory; nothing is written.
CheckResult CheckLevelFile(const std::string& path);

// Checks `files` on `jobs` threads (at least 1). The results are in the
// order of `files` whatever the number of threads. `progress` (optional) is
// called after each file with the number done, one call at a time.
using CheckProgress = std::function<void(size_t done, size_t total)>;
std::vector<CheckResult> CheckLevelFiles(const std::vector<std::string>& files, int jobs,
                                         const CheckProgress& progress = {});

// {"version", "files": [...], "summary": {"files", "sound", "damaged", ...}}.
nlohmann::ordered_json CheckToJson(const std::vector<CheckResult>& results);
// One line per file, then a summary line.
std::vector<std::string> CheckToText(const std::vector<CheckResult>& results);

}  // namespace ruvik
