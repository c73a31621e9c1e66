/*
 * Collects the damage entries a load finds, names their kinds and turns them into text. Add keeps
 * only the first kMaxEntries and counts the rest in `dropped`. DescribeDamage reads `stated` and
 * `held` differently for each kind, and FormatDamageReport joins those lines under one heading,
 * with a last line for the dropped entries.
 */
#include "level/damage.h"

#include <utility>

namespace ruvik {

// After 32 entries, later ones are only counted: 40 calls keep 32 entries and leave `dropped` at
// 8, which the formatted report shows as "- and 8 more places".
void DamageReport::Add(DamageEntry entry) {
  if (entries.size() >= kMaxEntries) {
    ++dropped;
    return;
  }
  entries.push_back(std::move(entry));
}

const char* DamageKindName(DamageEntry::Kind kind) {
  switch (kind) {
    case DamageEntry::Kind::kCut:
      return "cut";
    case DamageEntry::Kind::kDamagedChunk:
      return "damaged chunk";
    case DamageEntry::Kind::kRoomOverlap:
      return "room overlap";
    case DamageEntry::Kind::kExtraBytes:
      return "extra bytes";
    case DamageEntry::Kind::kMismatch:
      return "mismatch";
    case DamageEntry::Kind::kPartialTextile:
      return "partial textile";
    case DamageEntry::Kind::kUnexplainedBytes:
      return "unexplained bytes";
    case DamageEntry::Kind::kFieldsDisagree:
      return "fields disagree";
    case DamageEntry::Kind::kOverrun:
      return "overrun";
    case DamageEntry::Kind::kUnterminated:
      return "unterminated";
    case DamageEntry::Kind::kBadReference:
      return "bad reference";
    case DamageEntry::Kind::kStackedSprites:
      return "stacked sprites";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

std::string DescribeDamage(const DamageEntry& e) {
  // Offset 4032 with `inLevelData` set gives "byte 4032 of the inflated level data".
  const std::string where =
      "byte " + std::to_string(e.offset) + (e.inLevelData ? " of the inflated level data" : "");
  const std::string stated = std::to_string(e.stated), held = std::to_string(e.held);
  switch (e.kind) {
    case DamageEntry::Kind::kCut:
      return e.section + ": the file states " + stated + " " + e.unit + " but holds " + held +
             " (from " + where + ")";
    case DamageEntry::Kind::kDamagedChunk:
      // A `held` above `stated` means the chunk inflated to more than it states. Otherwise `held`
      // is how far inflating got, e.g. "600 of 1000 bytes could be inflated".
      if (e.held > e.stated) {
        return e.section + ": the compressed data inflates to " + held + " bytes where it states " +
               stated + " (chunk at " + where + ")";
      }
      return e.section + ": the compressed data is damaged; " + held + " of " + stated +
             " bytes could be inflated (chunk at " + where + ")";
    case DamageEntry::Kind::kRoomOverlap:
      return e.section + ": its stated size of " + stated + " bytes is smaller than its " + held +
             " bytes of records (room at " + where + ")";
    case DamageEntry::Kind::kExtraBytes:
      // This kind uses only `held` and the offset; `section` and `unit` are not shown.
      return held + " bytes after the last section are not part of the level and are not saved " +
             "(from " + where + ")";
    case DamageEntry::Kind::kMismatch:
      return e.section + ": the file states " + stated + " " + e.unit + " but its records take " +
             held + " (at " + where + ")";
    case DamageEntry::Kind::kPartialTextile:
      // Here `stated` is the chunk's byte count and `held` is the size of one textile.
      return e.section + ": its " + stated + " bytes are not a whole number of " + held +
             "-byte textiles; the last textile is incomplete (chunk at " + where + ")";
    case DamageEntry::Kind::kUnexplainedBytes:
      return held + " bytes after the last section of the " + e.section +
             " belong to no section; they are kept as they are (from " + where + ")";
    case DamageEntry::Kind::kUnterminated:
      return e.section + ": the last of the " + stated + " " + e.unit + " (" + held +
             ") ends no list, so the count disagrees with the records (from " + where + ")";
    case DamageEntry::Kind::kBadReference:
      // `stated` is the index named and `held` is how many exist, e.g. vertex 70 where there are
      // 64.
      return e.section + ": its " + e.unit + " " + stated + " is out of range: there are " + held +
             " (at " + where + ")";
    case DamageEntry::Kind::kStackedSprites:
      // `stated` is the shared vertex and `held` is the other sprite standing on it.
      return e.section + ": it stands at vertex " + stated + " as sprite " + held +
             " does; each sprite of a room stands at a vertex of its own (at " + where + ")";
    case DamageEntry::Kind::kOverrun:
      return e.section + ": the compressed data goes on past the " + stated +
             " bytes it states; only those are read (at " + where + ")";
    case DamageEntry::Kind::kFieldsDisagree:
      return e.section + ": the file states " + stated + " " + e.unit +
             " where the field before it states " + held + " (at " + where + ")";
  }
  // Reached only for a value outside the listed enumerators.
  return e.section;
}

std::string FormatDamageReport(const DamageReport& report) {
  // Add raises `dropped` only when the entries are full, so an empty report never has dropped
  // entries to mention.
  if (report.empty()) return "";
  std::string text = "The level file is incomplete or damaged:";
  for (const DamageEntry& e : report.entries) text += "\n- " + DescribeDamage(e);
  if (report.dropped) {
    text += "\n- and " + std::to_string(report.dropped) + " more places";
  }
  return text;
}

}  // namespace ruvik
