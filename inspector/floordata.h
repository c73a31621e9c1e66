// Floor data: the function lists that sectors point into (portals, slopes,
// death sectors, triggers and their commands), decoded once per level, and
// the texts of one sector.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/catalog.h"
#include "level/trlevel.h"

namespace ruvik {

// Function codes of a floor data word (its low five bits).
enum FloorFunction : uint16_t {
  kFdPortal = 1,
  kFdFloorSlope = 2,
  kFdCeilingSlope = 3,
  kFdTrigger = 4,
  kFdDeath = 5,
  kFdClimb = 6,
  kFdMonkey = 19,
  kFdMinecartLeft = 20,
  kFdMinecartRight = 21,
  kFdLastKnown = 25,
};

// Trigger command codes (bits 10-14 of a command word).
enum TriggerAction : uint8_t {
  kCmdItem = 0,
  kCmdCamera = 1,
  kCmdLookAtItem = 6,
};

struct TriggerCommand {
  uint8_t code = 0;
  uint16_t operand = 0;
  uint16_t extra = 0;  // camera commands: bits 0-14 of the camera word
};

struct tfdlist {
  uint16_t triggerType = 0;
  int32_t triggerItem = 0;  // -1 for trigger types without one
  int32_t commandCount = 0;
  std::span<const TriggerCommand> commands;  // into FloorData::commandPool
};

struct ttrigger_list {
  uint16_t code = 0;
  uint16_t subfunction = 0;
  uint16_t operand = 0;
  tfdlist trigger;  // function 4 only
};

struct tfloordata_group {
  uint16_t start = 0;
  int32_t functionCount = 0;
  uint8_t hasPortal = 0, hasTrigger = 0, hasDeath = 0, hasUnknown = 0;
  std::span<const ttrigger_list> functions;  // into FloorData::functionPool
};

// The decoded floor data. The functions of all entries lie in one pool and
// the commands of all triggers in another (a level has hundreds of
// thousands of small lists); the entries view their part of the pools, so
// the whole is moved, never copied.
struct FloorData {
  FloorData() = default;
  FloorData(FloorData&&) = default;
  FloorData& operator=(FloorData&&) = default;
  FloorData(const FloorData&) = delete;
  FloorData& operator=(const FloorData&) = delete;

  // Entry 0 is the empty entry; entries 1.. are the lists in file order.
  std::vector<tfloordata_group> floorDataEntries;
  // Entry number of each word index that starts a list, 0 elsewhere.
  std::vector<uint16_t> entryOfFloorIndex;
  std::vector<ttrigger_list> functionPool;
  std::vector<TriggerCommand> commandPool;
};

// Decodes the whole floor data of `level`. A damaged list (a word it needs
// lies past the end) stops the pass there.
FloorData DecodeFloorData(const Ttrlevel& level, LevelProgress* gauge = nullptr);

// 1-based index into a room's sectors of 1-based (column, row), 16-bit.
uint16_t SectorIndex(uint16_t numZSectors, int column, int row);

// The two texts of the "Floor Data" page for one sector.
struct SectorText {
  std::vector<std::string> raw;      // "Raw floor data"
  std::vector<std::string> details;  // "Trigger Details"
};

// Texts for the sector at 1-based (column, row) of room `room`. A sector
// outside the room shows no floor data and says so.
SectorText ShowSectorFloorData(const Ttrlevel& level, const FloorData& fd,
                               const ObjectCatalog& catalog, int room, int column, int row);

// Appends the trigger block of one function 4.
void FormatTrigger(const Ttrlevel& level, const ObjectCatalog& catalog,
                   const ttrigger_list& function, std::vector<std::string>& lines);

// The names of trigger types (0-13) and of functions, as the texts show them.
const char* TriggerTypeName(int type);

}  // namespace ruvik
