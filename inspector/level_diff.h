// What differs between two levels of the same game, by meaning rather than
// by bytes: rooms, their sectors and statics, items and AI objects (matched
// by index), the decoded floor data of each sector, and the other sections
// by count and hash. The same level before and after an unedited save has no
// differences.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspector/session.h"

namespace ruvik {

// Version of the JSON document DiffToJson writes; raised when a key changes
// meaning or goes away (new keys may appear without a new version).
constexpr int kDiffJsonVersion = 1;

// One difference. `section` names what it is in; `index` (and for sectors
// and statics `room`, `column`, `row`) where; `change` what kind of change;
// `field` which value, with the value in each level in `a` and `b` (null
// where that level has none).
struct Difference {
  std::string section;
  std::string change;
  std::string field;
  int index = -1;
  int room = -1;
  int column = -1, row = -1;
  std::string name;  // the catalog name of an item, "" elsewhere
  nlohmann::ordered_json a, b;
};

struct LevelDiff {
  std::vector<Difference> differences;
  // Remarks that help to read them: items shifted by an insertion, lists cut short.
  std::vector<std::string> notes;
  bool Equal() const { return differences.empty(); }
};

// The hashes of a level's texture pages, page by page, in the 8-, 16- and
// 32-bit forms: most of what a diff reads. Taken on the thread that loaded
// the level, they are ready when the diff starts.
struct PageHashes {
  std::vector<uint64_t> forms[3];
};
PageHashes HashTexturePages(const Ttrlevel& level);

// Compares two open sessions (levels with catalog and decoded floor data).
// The page hashes of either level are taken here unless given.
LevelDiff DiffLevels(const Session& a, const Session& b, const PageHashes* pagesA = nullptr,
                     const PageHashes* pagesB = nullptr);

// The catalog of a diff, read while the levels load: for the game that the
// first level's signature and name tell.
struct EarlyCatalog {
  int32_t levelVersion = 0;  // 0: not read (the file's game is not known)
  ObjectCatalog catalog;
  CatalogStatus status;
  std::string fault;  // the message of a CatalogError
};
EarlyCatalog ReadCatalogEarly(const std::string& levelFile, const std::string& catalogFile);

// Readies two loaded levels for DiffLevels, which needs only their catalog
// names and decoded floor data: the catalog is read once when both are of
// one game (taken from `early` when that was read for the first level's
// game), and the floor data decode beside it. A catalog value that does not
// convert raises CatalogError after both are ready.
CatalogStatus PrepareForDiff(Session& a, Session& b, const std::string& catalogFile,
                             EarlyCatalog* early = nullptr);

// The stable JSON document: {"version", "a", "b", "equal", "differences", "notes"}.
nlohmann::ordered_json DiffToJson(const LevelDiff& diff, const Session& a, const std::string& fileA,
                                  const Session& b, const std::string& fileB);
// A short report for a person, one line per difference (floor data texts
// follow their line, indented, "-" for A and "+" for B), then a summary.
std::vector<std::string> DiffToText(const LevelDiff& diff);

}  // namespace ruvik
