/*
 * Builds and queries a cross-reference index over a level's floor-data triggers, and formats
 * triggers, cameras and flybys as text. BuildRelations numbers every trigger function in entry
 * order. It files each command under a 16-bit key made from its target kind and operand, records
 * trigger items, and pairs each trigger with the sectors whose floor data leads to its entry.
 * Commands, TriggersWithItem and FirstTriggerFrom binary-search these arrays, which stay sorted as
 * built with equal keys in trigger order. The Describe functions turn trigger numbers back into
 * text through the index and the FloorData.
 */
#include "inspector/relations.h"

#include <algorithm>
#include <cstring>

#include "inspector/texts.h"

namespace ruvik {

// Only the low 4 bits of a code choose the row, so every code maps to one of 16 kinds, and codes
// 14 and 15 map to kUnknown.
TargetKind TargetOfCommand(int code) {
  static constexpr TargetKind kKinds[16] = {
      TargetKind::kItem,       TargetKind::kCamera,   TargetKind::kSink,    TargetKind::kFlipmap,
      TargetKind::kFlipmap,    TargetKind::kFlipmap,  TargetKind::kItem,    TargetKind::kEndLevel,
      TargetKind::kSoundtrack, TargetKind::kEffect,   TargetKind::kSecret,  TargetKind::kBodyBag,
      TargetKind::kFlyby,      TargetKind::kCutscene, TargetKind::kUnknown, TargetKind::kUnknown};
  return kKinds[code & 15];
}

std::span<const CommandRef> RelationIndex::Commands(TargetKind kind, int operand) const {
  // An operand outside 0 to kOperands - 1 could produce another kind's key, so it names nothing.
  if (operand < 0 || operand >= kOperands) return {};
  // keys is sorted in parallel with refs, so equal_range finds the contiguous slice naming this
  // target. For example, kind 1 with operand 5 is key kOperands + 5.
  const uint16_t key = static_cast<uint16_t>(int(kind) * kOperands + operand);
  const auto [low, high] = std::equal_range(keys.begin(), keys.end(), key);
  return {refs.data() + (low - keys.begin()), size_t(high - low)};
}

std::span<const uint32_t> RelationIndex::TriggersWithItem(int item) const {
  if (item < 0) return {};
  // (item, 0) sorts before every pair of this item, so lower_bound lands on its first trigger, and
  // the loop extends over the equal run.
  const auto low = std::lower_bound(triggerItems.begin(), triggerItems.end(),
                                    std::pair<uint32_t, uint32_t>(uint32_t(item), 0));
  auto high = low;
  while (high != triggerItems.end() && high->first == uint32_t(item)) ++high;
  const size_t first = size_t(low - triggerItems.begin());
  // triggerItemTriggers copies triggerItems' second members in the same order, so the same offset
  // and length slice out the trigger numbers.
  return {triggerItemTriggers.data() + first, size_t(high - low)};
}

size_t RelationIndex::FirstTriggerFrom(int entry) const {
  // Triggers are built in entry order, so this finds the first trigger at or after entry, or
  // triggers.size() when there is none. A negative entry counts as 0.
  const auto it = std::lower_bound(triggers.begin(), triggers.end(), uint32_t(std::max(entry, 0)),
                                   [](const TriggerRef& t, uint32_t e) { return t.entry < e; });
  return size_t(it - triggers.begin());
}

size_t RelationIndex::MemoryBytes() const {
  // Counts capacity rather than size, so reserved but unused space is included.
  return triggers.capacity() * sizeof(TriggerRef) + sectorPool.capacity() * sizeof(SectorRef) +
         keys.capacity() * sizeof(uint16_t) + refs.capacity() * sizeof(CommandRef) +
         triggerItems.capacity() * sizeof(triggerItems[0]) +
         triggerItemTriggers.capacity() * sizeof(uint32_t);
}

RelationIndex BuildRelations(const Ttrlevel& level, const FloorData& fd) {
  RelationIndex index;
  const auto& entries = fd.floorDataEntries;
  // Pass over the triggers: list them and their commands with their keys.
  std::vector<std::pair<uint16_t, CommandRef>> keyed;
  keyed.reserve(fd.commandPool.size());
  for (size_t e = 0; e < entries.size(); ++e) {
    if (!entries[e].hasTrigger) continue;
    const auto& functions = entries[e].functions;
    for (size_t f = 0; f < functions.size(); ++f) {
      if (functions[f].code != kFdTrigger) continue;
      const tfdlist& t = functions[f].trigger;
      const uint32_t n = static_cast<uint32_t>(index.triggers.size());
      // n is the trigger's position in index.triggers; command and trigger-item references all
      // refer to it.
      if (t.triggerItem >= 0) index.triggerItems.emplace_back(uint32_t(t.triggerItem), n);
      index.triggers.push_back(TriggerRef{uint32_t(e), uint32_t(f), 0, 0});
      for (size_t c = 0; c < t.commands.size(); ++c) {
        const TriggerCommand& command = t.commands[c];
        const auto key = static_cast<uint16_t>(
            int(TargetOfCommand(command.code)) * RelationIndex::kOperands + command.operand);
        keyed.push_back({key, CommandRef{n, uint16_t(c), command.code}});
      }
    }
  }
  // Stable: within a key the commands stay in trigger order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Splitting keys and refs into parallel arrays lets Commands binary-search the compact keys
  // alone.
  index.keys.reserve(keyed.size());
  index.refs.reserve(keyed.size());
  for (const auto& [key, ref] : keyed) {
    index.keys.push_back(key);
    index.refs.push_back(ref);
  }
  // The stable sort keeps each item's trigger numbers ascending, which TriggersWithItem's
  // lower_bound and ItemReferences' merge rely on.
  std::stable_sort(index.triggerItems.begin(), index.triggerItems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  index.triggerItemTriggers.reserve(index.triggerItems.size());
  for (const auto& p : index.triggerItems) index.triggerItemTriggers.push_back(p.second);

  // Pass over the sectors: those whose list holds a trigger, with its entry;
  // then grouped by entry (a stable sort keeps the rooms' order).
  const auto& entryOf = fd.entryOfFloorIndex;
  std::vector<std::pair<uint32_t, SectorRef>> used;
  for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) {
    const troom& room = level.rooms[r];
    // Walks no further than both the stored sectors and numXSectors times numZSectors.
    const size_t n = std::min(room.sectors.size(), size_t(room.numXSectors) * room.numZSectors);
    const Sector* sectors = room.sectors.data();
    for (size_t k = 0; k < n; ++k) {
      const uint16_t floorIndex = sectors[k].floorDataIndex;
      // Floor index 0 and indices beyond entryOf are skipped, and so are sectors whose entry is 0
      // or has no trigger.
      if (floorIndex == 0 || floorIndex >= entryOf.size()) continue;
      const uint16_t e = entryOf[floorIndex];
      if (e == 0 || !entries[e].hasTrigger) continue;
      // Sector k is column k / numZSectors + 1 and row k % numZSectors + 1. With 4 rows per
      // column, k = 9 is column 3, row 2.
      used.push_back({e, SectorRef{uint16_t(r), uint16_t(k / room.numZSectors + 1),
                                   uint16_t(k % room.numZSectors + 1)}});
    }
  }
  std::stable_sort(used.begin(), used.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  index.sectorPool.reserve(used.size());
  for (const auto& u : used) index.sectorPool.push_back(u.second);
  // Triggers and sectors are both in entry order: one walk pairs them.
  size_t u = 0;
  for (TriggerRef& t : index.triggers) {
    while (u < used.size() && used[u].first < t.entry) ++u;
    size_t end = u;
    while (end < used.size() && used[end].first == t.entry) ++end;
    t.firstSector = static_cast<uint32_t>(u);
    t.sectorCount = static_cast<uint32_t>(end - u);
  }
  return index;
}

const char* CommandName(int code) {
  static const char* const kNames[16] = {
      "Item",          "Switch_Camera", "Underwater_Flow", "Alternate_ON",    "Alternate_Flag",
      "Alternate_OFF", "Look_at_item",  "End Level",       "Play_Soundtrack", "Effect",
      "Secret_Found",  "Body_Bag",      "Flyby_Camera",    "CutScene",        "Unknown",
      "Unknown"};
  // Indexed by the low 4 bits, like TargetOfCommand, so the names and kinds line up row for row.
  return kNames[code & 15];
}

namespace {

std::string ItemTarget(const Ttrlevel& level, const ObjectCatalog& catalog, int item) {
  int objectId = 0, room = 0;
  // Only the placed part of the combined index counts here, so an index in the AI object part is
  // reported as missing.
  if (item >= PlacedItemCount(level) || !CombinedItem(level, item, objectId, room))
    return "missing item " + std::to_string(item);
  return "item " + std::to_string(item) + " (" + CatalogName(catalog, objectId) + ")";
}

std::string CameraTarget(const Ttrlevel& level, const char* what, int camera) {
  // A camera counts as present only when it is within both the declared count and the stored
  // vector.
  const bool exists = camera < level.numCameras && size_t(camera) < level.cameras.size();
  return std::string(exists ? "" : "missing ") + what + " " + std::to_string(camera);
}

}  // namespace

std::string DescribeCommand(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const TriggerCommand& c) {
  const std::string name = CommandName(c.code);
  const int o = c.operand;
  switch (c.code) {
    case kCmdItem:
    case kCmdLookAtItem:
      return name + ": " + ItemTarget(level, catalog, o);
    case kCmdCamera: {
      std::string text = name + ": " + CameraTarget(level, "camera", o);
      // The low byte of extra is the timer, and bit 8 adds "once": extra 0x0105 reads "(timer 5,
      // once)".
      text +=
          " (timer " + std::to_string(c.extra & 0xFF) + ((c.extra >> 8) & 1 ? ", once" : "") + ")";
      return text;
    }
    case 2:
      return name + ": " + CameraTarget(level, "sink", o);
    case 3:
    case 4:
    case 5:
      return name + ": flipmap " + std::to_string(o);
    case 12: {
      // Only versions after kTR3 get flyby listings here; earlier levels get a note.
      const bool any = level.LevelVersion > kTR3;
      return name + ": flyby sequence " + std::to_string(o) + (any ? "" : " (no flybys here)");
    }
    default:
      return name + " " + std::to_string(o);
  }
}

TriggerLine DescribeTrigger(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const FloorData& fd, const RelationIndex& index, uint32_t t) {
  TriggerLine line;
  line.trigger = t;
  line.entry = static_cast<int>(index.triggers[t].entry);
  // The first paired sector gives the place. With no sector, room, column and row keep their
  // defaults.
  const auto sectors = index.Sectors(t);
  line.sectorCount = static_cast<int>(sectors.size());
  if (!sectors.empty()) {
    line.room = sectors[0].room;
    line.column = sectors[0].column;
    line.row = sectors[0].row;
  }
  const tfdlist& trigger = index.Function(fd, t).trigger;
  line.type = trigger.triggerType;
  line.typeName = TriggerTypeName(trigger.triggerType);
  line.triggerItem = trigger.triggerItem;
  for (const TriggerCommand& c : trigger.commands)
    line.commands.push_back(DescribeCommand(level, catalog, c));
  return line;
}

std::vector<ItemReference> ItemReferences(const RelationIndex& index, int item) {
  std::vector<ItemReference> out;
  const auto commands = index.ItemCommands(item);
  const auto triggers = index.TriggersWithItem(item);
  out.reserve(commands.size() + triggers.size());
  // Both lists are in trigger order; merged, a trigger naming the item as
  // its trigger item comes before its commands.
  size_t a = 0, b = 0;
  while (a < commands.size() || b < triggers.size()) {
    // On equal trigger numbers the trigger-item reference goes first. An item that is trigger 4's
    // trigger item and is named by commands of triggers 4 and 7 yields (4, -1), (4, command), (7,
    // command).
    if (b < triggers.size() && (a == commands.size() || triggers[b] <= commands[a].trigger)) {
      out.push_back(ItemReference{triggers[b++], -1, -1});
    } else {
      const CommandRef& c = commands[a++];
      out.push_back(ItemReference{c.trigger, c.command, c.code});
    }
  }
  return out;
}

std::string TriggerPlace(const TriggerLine& line) {
  if (line.room < 0) return "no sector";
  std::string text = "room " + std::to_string(line.room) + ", column " +
                     std::to_string(line.column) + ", row " + std::to_string(line.row);
  // Three sectors whose first is room 2, column 3, row 1 give "room 2, column 3, row 1 (+2 more)".
  if (line.sectorCount > 1) text += " (+" + std::to_string(line.sectorCount - 1) + " more)";
  return text;
}

std::string TriggeredByText(const Ttrlevel& level, const ObjectCatalog& catalog,
                            const FloorData& fd, const RelationIndex& index,
                            const ItemReference& ref) {
  const TriggerLine line = DescribeTrigger(level, catalog, fd, index, ref.trigger);
  std::string text = line.typeName + " - " + TriggerPlace(line) + " - ";
  text += ref.command < 0 ? std::string("as its trigger item")
                          : std::string("by ") + CommandName(ref.code);
  std::string others;
  for (size_t c = 0; c < line.commands.size(); ++c) {
    // Skips the command that named the item. A trigger-item reference has command -1, so all of
    // its commands are listed.
    if (int(c) == ref.command) continue;
    others += (others.empty() ? "" : "; ") + line.commands[c];
  }
  if (!others.empty()) text += " - also: " + others;
  return text;
}

namespace {

int32_t I32(const uint8_t* p) {
  int32_t v;
  // memcpy reads from the raw byte records without alignment needs, in the host's byte order.
  std::memcpy(&v, p, 4);
  return v;
}
int16_t I16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

std::vector<CameraInfo> ListCameras(const Ttrlevel& level, const RelationIndex& index) {
  std::vector<CameraInfo> out;
  const size_t n = Held(level.numCameras, level.cameras);
  for (size_t i = 0; i < n; ++i) {
    // Reads x, y and z as 32-bit values at offsets 0, 4 and 8, a signed 16-bit room at 12 and
    // 16-bit flags at 14.
    const uint8_t* raw = level.cameras[i].raw;
    CameraInfo c;
    c.index = static_cast<int>(i);
    c.x = I32(raw);
    c.y = I32(raw + 4);
    c.z = I32(raw + 8);
    c.room = I16(raw + 12);
    c.flags = U16(raw + 14);
    // A camera's use comes from whether any trigger command targets its index as a camera or as a
    // sink.
    c.usedAsCamera = !index.Commands(TargetKind::kCamera, c.index).empty();
    c.usedAsSink = !index.Commands(TargetKind::kSink, c.index).empty();
    out.push_back(c);
  }
  return out;
}

std::vector<FlybyInfo> ListFlybyCameras(const Ttrlevel& level) {
  std::vector<FlybyInfo> out;
  // Levels of kTR3 and earlier give an empty list.
  if (level.LevelVersion <= kTR3) return out;
  const size_t n = Held(level.numFlybyCameras, level.flybyCameras);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* raw = level.flybyCameras[i].raw;
    FlybyInfo f;
    f.index = static_cast<int>(i);
    f.x = I32(raw);
    f.y = I32(raw + 4);
    f.z = I32(raw + 8);
    f.targetX = I32(raw + 12);
    f.targetY = I32(raw + 16);
    f.targetZ = I32(raw + 20);
    // Single bytes at 24 and 25 give the sequence and the number. The room is a 32-bit value at
    // 36, unlike the 16-bit room of a camera.
    f.sequence = raw[24];
    f.number = raw[25];
    f.fov = U16(raw + 26);
    f.roll = I16(raw + 28);
    f.timer = U16(raw + 30);
    f.speed = U16(raw + 32);
    f.flags = U16(raw + 34);
    f.room = I32(raw + 36);
    out.push_back(f);
  }
  return out;
}

namespace {
std::string Point3(int x, int y, int z) {
  return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z);
}
}  // namespace

std::string CameraText(const CameraInfo& c) {
  std::string use;
  if (c.usedAsCamera) use = "camera";
  // Both uses give "camera and sink"; neither gives "unused".
  if (c.usedAsSink) use += use.empty() ? "sink" : " and sink";
  if (use.empty()) use = "unused";
  return "Camera #" + std::to_string(c.index) + " (" + use + ") - room " + std::to_string(c.room) +
         " - " + Point3(c.x, c.y, c.z);
}

std::string FlybyText(const FlybyInfo& f) {
  return "Flyby #" + std::to_string(f.index) + " - sequence " + std::to_string(f.sequence) + " #" +
         std::to_string(f.number) + " - room " + std::to_string(f.room) + " - " +
         Point3(f.x, f.y, f.z) + " -> " + Point3(f.targetX, f.targetY, f.targetZ);
}

std::vector<uint32_t> TriggersNaming(const RelationIndex& index, TargetKind kind, int target) {
  std::vector<uint32_t> out;
  for (const CommandRef& c : index.Commands(kind, target)) {
    // A key's commands are in trigger order, so comparing with the last pushed trigger drops
    // repeats when one trigger names the target twice.
    if (out.empty() || out.back() != c.trigger) out.push_back(c.trigger);
  }
  return out;
}

std::vector<std::string> TriggerUseLines(const Ttrlevel& level, const ObjectCatalog& catalog,
                                         const FloorData& fd, const RelationIndex& index,
                                         const std::vector<uint32_t>& triggers) {
  std::vector<std::string> out;
  for (const uint32_t t : triggers) {
    const TriggerLine line = DescribeTrigger(level, catalog, fd, index, t);
    out.push_back(line.typeName + " - " + TriggerPlace(line));
  }
  // A target with no triggers yields one line, never an empty list.
  if (out.empty()) out.push_back("used by no trigger");
  return out;
}

}  // namespace ruvik
