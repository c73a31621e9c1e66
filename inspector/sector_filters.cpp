/*
 * Decides, for each sector of a room, which of the six map filters it matches, turns a set of
 * matches into one tint, and writes the filter settings as text and reads them back. MatchSector
 * reads the sector's decoded floor data entry, its links to rooms above and below, and its box
 * only when the blocked filter is on.
 */
#include "inspector/sector_filters.h"

#include <cstdio>
#include <cstring>

namespace ruvik {

// Entry b of the names and of the colours belongs to bit 1 << b, so both tables must stay in
// SectorFilterBit order.
const char* const kSectorFilterNames[kSectorFilterCount] = {
    "Triggers", "Death", "Climbable walls", "Monkey swing", "Portals", "Box blocked"};
const uint32_t kSectorFilterColours[kSectorFilterCount] = {0xFF00FF, 0xFF2020, 0x20C020,
                                                           0xFF9900, 0x2080FF, 0x808080};

namespace {

// The box word of a sector names no box, or a box whose overlap word has
// its top bit set (a box that blocks, such as under a door).
bool Blocked(const Ttrlevel& level, const Sector& s) {
  size_t box;
  // Levels up to kTR2Trg store the box number in the whole word, with 0xFFFF for none; later ones
  // keep it in bits 4-14, with 0x7FF for none.
  if (level.LevelVersion <= kTR2Trg) {
    if (s.boxIndex == 0xFFFF) return true;
    box = s.boxIndex;
  } else {
    box = (s.boxIndex >> 4) & 0x7FF;
    if (box == 0x7FF) return true;
  }
  uint16_t overlap = 0;
  // A box number past the boxes held counts as blocked. The overlap word lies at byte 18 of the
  // boxes1 record and at byte 6 of the boxes2 record.
  if (level.LevelVersion <= kTR1Addon) {
    if (box >= Held(level.numBoxes, level.boxes1)) return true;
    std::memcpy(&overlap, level.boxes1[box].raw + 18, 2);
  } else {
    if (box >= Held(level.numBoxes, level.boxes2)) return true;
    std::memcpy(&overlap, level.boxes2[box].raw + 6, 2);
  }
  return overlap & 0x8000;
}

}  // namespace

uint32_t MatchSector(const Ttrlevel& level, const FloorData& fd, int r, size_t k,
                     const SectorFilters& filters) {
  if (filters.mask == 0 || r < 0 || r >= level.numRooms || size_t(r) >= level.rooms.size())
    return 0;
  const troom& room = level.rooms[r];
  if (k >= room.sectors.size() || k >= size_t(room.numXSectors) * room.numZSectors) return 0;
  const Sector& s = room.sectors[k];
  uint32_t hit = 0;
  // A floor data index of 0 or an entry number of 0 is read as no floor data.
  if (s.floorDataIndex != 0 && s.floorDataIndex < fd.entryOfFloorIndex.size()) {
    const uint16_t e = fd.entryOfFloorIndex[s.floorDataIndex];
    if (e != 0 && e < fd.floorDataEntries.size()) {
      for (const ttrigger_list& f : fd.floorDataEntries[e].functions) {
        if (f.code == kFdTrigger &&
            (filters.triggerType < 0 || f.trigger.triggerType == filters.triggerType))
          hit |= kFilterTrigger;
        if (f.code == kFdDeath) hit |= kFilterDeath;
        if (f.code == kFdClimb) hit |= kFilterClimb;
        if (f.code == kFdMonkey) hit |= kFilterMonkey;
        if (f.code == kFdPortal) hit |= kFilterPortal;
      }
    }
  }
  // A link to a room above or below marks a portal even without a portal function.
  if (s.roomAbove != 255 || s.roomBelow != 255) hit |= kFilterPortal;
  // The box is looked up only when the blocked filter is on, and a sector whose floor is -127 is
  // never reported as blocked.
  if ((filters.mask & kFilterBlocked) && s.floor != -127 && Blocked(level, s))
    hit |= kFilterBlocked;
  // The trigger type narrows only the trigger bit; the mask then drops every filter that is off.
  return hit & filters.mask;
}

uint32_t FilterColour(uint32_t matched) {
  for (int b = 0; b < kSectorFilterCount; ++b) {
    // The lowest bit wins: Death with Blocked (2 | 32) gives the Death colour 0xFF2020.
    if (matched & (1u << b)) return kSectorFilterColours[b];
  }
  return 0;
}

std::string FiltersToText(const SectorFilters& filters) {
  return std::to_string(filters.mask) + ":" + std::to_string(filters.triggerType);
}

SectorFilters FiltersFromText(const std::string& text) {
  SectorFilters f;
  unsigned mask = 0;
  int type = -1;
  // Both fields must parse or the filters stay off. The mask is cut to the six known bits, and a
  // type outside 0-127 means any, so "70:200" gives mask 6 and type -1.
  if (std::sscanf(text.c_str(), "%u:%d", &mask, &type) == 2) {
    f.mask = mask & ((1u << kSectorFilterCount) - 1);
    f.triggerType = type >= 0 && type <= 127 ? type : -1;
  }
  return f;
}

}  // namespace ruvik
