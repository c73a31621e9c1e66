// What points at what: every trigger of the decoded floor data with the
// sectors that use it, and for every target a trigger command can name
// (items, cameras, sinks, flyby sequences, flipmaps, effects, ...) the
// commands that name it. Built from one decode, in one pass over its
// triggers and one over the rooms' sectors; the searches and the pages read
// it instead of walking the floor data again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspector/floordata.h"
#include "level/catalog.h"
#include "level/trlevel.h"

namespace ruvik {

// A sector of a room, 1-based column (X) and row (Z) as the map counts them.
struct SectorRef {
  uint16_t room = 0;
  uint16_t column = 0, row = 0;
  bool operator==(const SectorRef&) const = default;
};

// One trigger (a function 4) of the floor data.
struct TriggerRef {
  uint32_t entry = 0;                         // its floor data entry
  uint32_t function = 0;                      // index of the function in the entry
  uint32_t firstSector = 0, sectorCount = 0;  // into RelationIndex::sectorPool
};

// The group of targets a command code names. Commands of one group share
// one numbering: items are named by item commands and look-at commands
// alike.
enum class TargetKind : uint8_t {
  kItem,      // commands 0 (item) and 6 (look at item)
  kCamera,    // command 1
  kSink,      // command 2 (underwater flow: a camera record used as a sink)
  kFlipmap,   // commands 3, 4, 5 (alternate on, flag, off)
  kEndLevel,  // 7
  kSoundtrack,
  kEffect,  // 9
  kSecret,
  kBodyBag,
  kFlyby,  // 12
  kCutscene,
  kUnknown,  // 14, 15
};
constexpr int kTargetKinds = 12;
TargetKind TargetOfCommand(int code);

// One command naming a target.
struct CommandRef {
  uint32_t trigger = 0;  // index into RelationIndex::triggers
  uint16_t command = 0;  // index of the command in the trigger
  uint8_t code = 0;      // its command code
};

class RelationIndex {
 public:
  // Every trigger in floor data order, and the sectors using each (rooms in
  // order, each room's sectors in its own X-major order).
  std::vector<TriggerRef> triggers;
  std::vector<SectorRef> sectorPool;

  // The commands naming target `operand` of `kind`, in trigger order.
  std::span<const CommandRef> Commands(TargetKind kind, int operand) const;
  // The commands naming item `item` (item and look-at commands).
  std::span<const CommandRef> ItemCommands(int item) const {
    return Commands(TargetKind::kItem, item);
  }
  // The triggers (switch, key, pick-up) whose trigger item is `item`.
  std::span<const uint32_t> TriggersWithItem(int item) const;
  // The sectors using trigger t.
  std::span<const SectorRef> Sectors(uint32_t t) const {
    const TriggerRef& r = triggers[t];
    return {sectorPool.data() + r.firstSector, r.sectorCount};
  }
  // The first trigger whose entry is `entry` or later (triggers.size() when none).
  size_t FirstTriggerFrom(int entry) const;
  // The function of trigger t in `fd`.
  const ttrigger_list& Function(const FloorData& fd, uint32_t t) const {
    return fd.floorDataEntries[triggers[t].entry].functions[triggers[t].function];
  }
  // Bytes the index holds.
  size_t MemoryBytes() const;

 private:
  friend RelationIndex BuildRelations(const Ttrlevel& level, const FloorData& fd);
  static constexpr int kOperands = 1024;  // command operands are 10 bits
  // Every command, sorted by key (kind * kOperands + operand), then by
  // trigger and place: keys[i] is the key of refs[i].
  std::vector<uint16_t> keys;
  std::vector<CommandRef> refs;
  // (item, trigger) pairs sorted by item.
  std::vector<std::pair<uint32_t, uint32_t>> triggerItems;
  std::vector<uint32_t> triggerItemTriggers;
};

// Builds the index of the decoded floor data `fd` of `level`.
RelationIndex BuildRelations(const Ttrlevel& level, const FloorData& fd);

// The trigger types and command codes as the texts name them.
const char* CommandName(int code);

// One trigger described for the lists: its sector, type and commands with
// the names of what they name ("Item 12 (Lara)", "Camera 3", "missing item
// 900").
struct TriggerLine {
  uint32_t trigger = 0;
  int entry = 0;
  int room = -1, column = -1, row = -1;  // first sector using it; -1: none
  int sectorCount = 0;
  int type = 0;
  std::string typeName;
  int triggerItem = -1;
  std::vector<std::string> commands;  // one text per command
};
TriggerLine DescribeTrigger(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const FloorData& fd, const RelationIndex& index, uint32_t t);
// The text of one command of a trigger, with the name of its target;
// a target that does not exist is named as missing.
std::string DescribeCommand(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const TriggerCommand& c);

// What names a combined item index: triggers that name it in a command or
// as their trigger item.
struct ItemReference {
  uint32_t trigger = 0;
  int command = -1;  // index of the naming command; -1: the trigger item
  int code = -1;     // its code (0 or 6); -1 for the trigger item
};
std::vector<ItemReference> ItemReferences(const RelationIndex& index, int item);

// Where a trigger lies: "room 3, column 2, row 5" (with " (+N more)" when
// more sectors use it), or "no sector".
std::string TriggerPlace(const TriggerLine& line);
// One line of an item's "Triggered by" list: the trigger's type, where it
// lies, how it names the item and its other commands.
std::string TriggeredByText(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const FloorData& fd, const RelationIndex& index,
                            const ItemReference& ref);

// Cameras (including those used as sinks) and flyby cameras as the pages
// and the CLI show them.
struct CameraInfo {
  int index = 0;
  int x = 0, y = 0, z = 0, room = 0;
  uint16_t flags = 0;
  bool usedAsCamera = false, usedAsSink = false;
};
std::vector<CameraInfo> ListCameras(const Ttrlevel& level, const RelationIndex& index);

struct FlybyInfo {
  int index = 0;
  int x = 0, y = 0, z = 0;
  int targetX = 0, targetY = 0, targetZ = 0;
  int sequence = 0, number = 0;
  int fov = 0, roll = 0, timer = 0, speed = 0;
  uint16_t flags = 0;
  int room = 0;
};
// TR4/TRC only; empty for the other generations.
std::vector<FlybyInfo> ListFlybyCameras(const Ttrlevel& level);

// "Camera #3 (sink) - room 5 - 1024, -512, 2048"
std::string CameraText(const CameraInfo& camera);
// "Flyby #2 - sequence 1 #0 - room 5 - 1024, -512, 2048 -> 0, 0, 0"
std::string FlybyText(const FlybyInfo& flyby);
// The triggers with a command naming `target` of `kind`, each once, in order.
std::vector<uint32_t> TriggersNaming(const RelationIndex& index, TargetKind kind, int target);
// "TYPE - place" of each trigger; one line saying so when there is none.
std::vector<std::string> TriggerUseLines(const Ttrlevel& level, const ObjectCatalog& catalog,
                                         const FloorData& fd, const RelationIndex& index,
                                         const std::vector<uint32_t>& triggers);

}  // namespace ruvik
