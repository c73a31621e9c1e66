// What a level file did not hold of what it states: the damage report that
// every load leaves on the model. An empty report means the file was read
// exactly in its layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvik {

struct DamageEntry {
  enum class Kind {
    kCut,               // the file ends inside the section: a count was cut to what it holds
    kDamagedChunk,      // a compressed chunk did not inflate to the size it states
    kRoomOverlap,       // a fifth-game room states fewer bytes than its records take
    kExtraBytes,        // bytes after the last section; they are not part of the level
    kMismatch,          // a stated size disagrees with what its records take; the bytes are kept
    kPartialTextile,    // a textile chunk's content is not a whole number of textiles
    kUnexplainedBytes,  // bytes of the level data that belong to no section; kept as they are
    kFieldsDisagree,    // a size field disagrees with the one before it; kept as read
    kOverrun,           // a "ZLIB" container's stream goes on past the size it states
    kUnterminated,      // a list's last record is no end of a list: its count disagrees
    kBadReference,      // a room record names a record the level lacks (a vertex, a box, a room)
    kStackedSprites,    // two sprites of one room stand at one vertex
  };
  Kind kind = Kind::kCut;
  std::string section;       // "floor data", "room 3 vertices", "level data chunk", ...
  std::string unit;          // what `stated` and `held` count: "records", "rooms", "bytes", ...
  uint64_t stated = 0;       // what the file states
  uint64_t held = 0;         // what the file holds (or what could be inflated)
  uint64_t offset = 0;       // byte offset of the section's count or start
  bool inLevelData = false;  // `offset` is in the inflated level data of a fourth-game file
};

struct DamageReport {
  // The first entries found; a badly damaged file may have more.
  static constexpr size_t kMaxEntries = 32;
  std::vector<DamageEntry> entries;
  size_t dropped = 0;  // entries beyond kMaxEntries

  bool empty() const { return entries.empty(); }
  void Add(DamageEntry entry);
};

// A short name of the kind for machine-readable reports ("cut", "mismatch", ...).
const char* DamageKindName(DamageEntry::Kind kind);

// One line for a person, e.g. "floor data: the file states 70000 records but
// holds 1200 (count at byte 4032)".
std::string DescribeDamage(const DamageEntry& entry);
// The whole report as one text for a message or the terminal: a first line,
// then one line per entry. Empty for an empty report.
std::string FormatDamageReport(const DamageReport& report);

}  // namespace ruvik
