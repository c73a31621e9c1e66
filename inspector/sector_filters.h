// Sector filters: which sectors of a room hold a trigger of a chosen type,
// a death function, climbable walls, monkey swing, a portal, or no walkable
// box. The map and the 3D view tint the sectors they match; several
// filters may be on at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/floordata.h"
#include "level/trlevel.h"

namespace ruvik {

enum SectorFilterBit : uint32_t {
  kFilterTrigger = 1,   // a trigger (of `SectorFilters::triggerType`, or any)
  kFilterDeath = 2,     // function 5
  kFilterClimb = 4,     // function 6
  kFilterMonkey = 8,    // function 19
  kFilterPortal = 16,   // function 1, or a room above or below
  kFilterBlocked = 32,  // no box, or a box that blocks (its overlap word's top bit)
};
constexpr int kSectorFilterCount = 6;

struct SectorFilters {
  uint32_t mask = 0;
  int triggerType = -1;  // -1: any type
  bool operator==(const SectorFilters&) const = default;
};

// The filter names as the controls show them, in bit order.
extern const char* const kSectorFilterNames[kSectorFilterCount];
// The tint of each filter (0xRRGGBB), in bit order.
extern const uint32_t kSectorFilterColours[kSectorFilterCount];

// The filters of `filters` that sector k (0-based) of room r matches; 0 for
// a sector out of range.
uint32_t MatchSector(const Ttrlevel& level, const FloorData& fd, int r, size_t k,
                     const SectorFilters& filters);

// The tint of a set of matched bits: the colour of the lowest bit; 0 for none.
uint32_t FilterColour(uint32_t matched);

// Filters as text for the settings ("mask:type") and back.
std::string FiltersToText(const SectorFilters& filters);
SectorFilters FiltersFromText(const std::string& text);

}  // namespace ruvik
