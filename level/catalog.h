// The object catalog: display names (and a few optional values) of the
// object ids of one game, read from "trcatalog.xml".
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruvik {

class Ttrlevel;

struct tmovable_record {
  std::string name;
  int32_t id2 = -1;  // an object id that shares this entry's moveable
  int32_t useBodyFrom = -1;
  float yAdjust = 0, xAdjust = 0, zAdjust = 0;
  float rxAdjust = 0, ryAdjust = 0, rzAdjust = 0;
  int16_t ai = 0;
  int16_t moveableSlot = -1;  // index in `moveables` in the current level, -1 none
  std::string kind;           // attribute "KIND" (enemy, pickup, key, ...); "" unknown
};

constexpr int kCatalogSize = 600;
// A catalog file larger than this is refused by its size, unread.
constexpr uint64_t kMaxCatalogBytes = uint64_t(16) << 20;
using ObjectCatalog = std::array<tmovable_record, kCatalogSize>;

// A catalog value that is not a number or out of range; the message names
// the file and the line. Entries read before it are kept.
class CatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CatalogStatus {
  bool found = false;  // false: no such file; every entry has its reset name
  // One message for the user, naming the file (and the line): no catalog, or
  // the fault of a malformed document (entries before it are kept).
  std::string warning;
};

// "TR1", "TR2", "TR3", "TR4" or "TRC": the catalog section of a generation code.
const char* CatalogGameName(int32_t levelVersion);

// Resets every entry ("Moveable Id#<id>", no moveable) and reads the entries
// of the level's game. Throws CatalogError for a value that does not convert.
// Without a file the reset names stay, with a warning.
CatalogStatus LoadCatalog(ObjectCatalog& catalog, const std::string& fileName,
                          int32_t levelVersion);

// The name shown for an object id; ids outside the catalog never index it.
std::string CatalogName(const ObjectCatalog& catalog, int64_t objectId);
// The kind of an object id ("enemy", "pickup", ...); "" when the catalog has none.
std::string CatalogKind(const ObjectCatalog& catalog, int64_t objectId);

// Records each moveable's index in the entry of its object id (and of the
// entry's id2, which also takes the name).
void AssignMoveableSlots(ObjectCatalog& catalog, const Ttrlevel& level);

}  // namespace ruvik
