/*
 * Keeps one opened level together with everything derived from it: the catalog, the moveable, room
 * and item lists, the decoded floor data, the relation index, the selections, the edit history and
 * a search cursor. Open loads a file and hands over to Rebuild, which redoes the derived parts in
 * an order where the floor data decode comes before the relation index built from it. The searches
 * walk forward from findCursor, a floor data entry number. ShowFoundSector turns a found entry
 * into a selected room and sector, together with that sector's floor data text.
 */
#include "inspector/session.h"

#include <algorithm>

namespace ruvik {

// Choice 0 matches any type; choice i stands for trigger type i - 1, which is the mapping
// FindCommand's range uses.
const char* const kTriggerTypeChoices[14] = {"ANY",
                                             "DO WITH ACTIVATE",
                                             "LARA ON GROUND DO ACTIVATE",
                                             "SWITCH IS ON",
                                             "KEY IS ON",
                                             "ITEM IS PICKED UP",
                                             "ITEM AT SECTOR",
                                             "LARA ON GROUND DO DEACTIVATE",
                                             "COMBAT MODE",
                                             "TRAPDOOR",
                                             "DO WITH DEACTIVATE",
                                             "HEAVY SWITCH",
                                             "ITEM AT SECTOR DO DEACTIVATE",
                                             "MOKEY SWING"};

// Choice i stands for command code i - 1 in the same way, and choice 0 stands for any code.
const char* const kTriggerCommandChoices[16] = {"ANY",           "ITEM",
                                                "SWITCH_CAMERA", "UNDERWATER_FLOW",
                                                "ALTERNATE_ON",  "ALTERNATE_FLAG",
                                                "ALTERNATE_OFF", "LOK_AT_ITEM",
                                                "END LEVEL",     "PLAY_SOUNDTRACK",
                                                "EFFECT",        "SECRET_FOUND",
                                                "BODY_BAG",      "FLYBY_CAMERA",
                                                "CUTSCENE",      ""};

namespace {
const char kNoMoreItems[] = "No more Items found";
const char kNoMoreTriggers[] = "No more triggers found for this item.";
const char kNotApplied[] =
    "One trigger found...but this one was not applied to any room...try finding next trigger for "
    "this item.";
}  // namespace

uint8_t Session::Open(const std::string& fileName, const std::string& catalogFile,
                      LevelProgress* gauge) {
  // The gauge is swapped in only for this load and the previous one is put back. After a load with
  // a nonzero status nothing derived is rebuilt.
  LevelProgress* previous = level.gauge;
  level.gauge = gauge;
  const uint8_t status = level.Load(fileName);
  level.gauge = previous;
  if (status != 0) return status;
  Rebuild(catalogFile, gauge);
  return 0;
}

void Session::Rebuild(const std::string& catalogFile, LevelProgress* gauge) {
  // The level is already the new one: no edit of the old one may be undone
  // into it, and every list is built from it even when the catalog is faulty
  // (its entries before the fault are kept); the fault is passed on after.
  history.Clear();
  std::string catalogFault;
  try {
    catalogStatus = LoadCatalog(catalog, catalogFile, level.LevelVersion);
  } catch (const CatalogError& e) {
    catalogFault = e.what();
    catalogStatus = CatalogStatus{true, catalogFault};
  }

  moveableList.clear();
  // Moveable slots are assigned first; the list then holds one catalog name per moveable, in
  // moveable order.
  AssignMoveableSlots(catalog, level);
  const size_t moveables = Held(level.numMoveables, level.moveables);
  for (size_t i = 0; i < moveables; ++i)
    moveableList.push_back(CatalogName(catalog, level.moveables[i].objectId));

  // The floor data is decoded before the relations, because BuildRelations reads this decode.
  floorData = DecodeFloorData(level, gauge);
  relations = BuildRelations(level, floorData);

  roomList.clear();
  for (int n = 0; n < level.numRooms; ++n) roomList.push_back("Room #" + std::to_string(n));
  RebuildItemLists();
  // Selection restarts at the first item and the first room; SelectRoom also clears any sector and
  // static selection.
  selectedItem = itemList.empty() ? -1 : 0;
  SelectRoom(roomList.empty() ? -1 : 0);
  // Searches restart at floor data entry 1.
  findCursor = 1;
  if (!catalogFault.empty()) throw CatalogError(catalogFault);
}

uint8_t Session::Save(const std::string& fileName) {
  const uint8_t status = level.Save(fileName);
  // The history is marked saved only when the save returns status 0.
  if (status == 0) history.MarkSaved();
  return status;
}

void Session::RebuildItemLists() {
  // One empty list per room. Each list's count is kept equal to the size of its items.
  roomItemLists.assign(level.numRooms, titems_rec{});
  itemList.clear();
  const int count = CombinedItemCount(level);
  for (int i = 0; i < count; ++i) {
    int objectId = 0, room = 0;
    CombinedItem(level, i, objectId, room);
    // Items placed in no existing room are listed but belong to no room list.
    if (room >= 0 && room < level.numRooms) {
      titems_rec& list = roomItemLists[room];
      list.items.push_back(static_cast<uint16_t>(i));
      list.count = static_cast<int32_t>(list.items.size());
    }
    // Every item gets a line of its catalog name, ".-" and its combined index, so combined item 7
    // ends in ".-7".
    itemList.push_back(CatalogName(catalog, objectId) + ".-" + std::to_string(i));
  }
}

void Session::FloorDataChanged() { floorData = DecodeFloorData(level); }

void Session::SelectRoom(int room) {
  // A room out of range selects none. Any call drops the sector and static selection, so callers
  // set the column and row after it.
  selectedRoom = room >= 0 && room < level.numRooms ? room : -1;
  selectedColumn = selectedRow = -1;
  selectedStatic = -1;
}

int Session::SelectItem(int i) {
  int objectId = 0, room = 0;
  if (!IsOpen() || !CombinedItem(level, i, objectId, room)) return -1;
  selectedItem = i;
  // The item stays selected even when its object id lies outside the catalog; only then is -1
  // returned in place of its moveable slot.
  if (objectId < 0 || objectId >= kCatalogSize) return -1;
  return catalog[objectId].moveableSlot;
}

bool Session::SelectStatic(int k, StaticInfo& info) {
  if (!IsOpen() || selectedRoom < 0) return false;
  // The last argument is true for levels up to kTR1Addon.
  if (!ShowStaticInfo(level.rooms[selectedRoom], k, info, level.LevelVersion <= kTR1Addon))
    return false;
  selectedStatic = k;
  return true;
}

SectorText Session::SectorFloorData(int column, int row) const {
  if (!IsOpen() || selectedRoom < 0) return {};
  return ShowSectorFloorData(level, floorData, catalog, selectedRoom, column, row);
}

SearchResult Session::FindNextItem(int m, int a) {
  SearchResult result;
  if (!IsOpen()) return result;
  if (m < 0 || size_t(m) >= level.moveables.size() || m >= level.numMoveables) {
    result.message = kNoMoreItems;
    return result;
  }
  int64_t d = level.moveables[m].objectId;
  // When the catalog gives a second id (id2 other than -1), placed items are matched against that
  // id in place of the moveable's own.
  if (d >= 0 && d < kCatalogSize && catalog[d].id2 != -1) d = catalog[d].id2;
  const int items = PlacedItemCount(level);
  int hit = -1;
  // a is the previous hit in combined numbering, and -1 starts from the beginning. Placed items
  // come first; after kTR3, AI objects follow, numbered from the placed item count.
  for (int i = std::max(a + 1, 0); i < items && hit < 0; ++i) {
    if (level.items1[i].objectId == d) hit = i;
  }
  if (hit < 0 && level.LevelVersion > kTR3) {
    const int ai = static_cast<int>(Held(level.numAiObjects, level.aiObjects));
    // The AI scan also resumes past a. With 10 placed items and a = 12 it starts at AI object 3,
    // combined index 13. While a + 1 is still a placed item it starts at 0.
    const int from = a + 1 < items ? 0 : a + 1 - items;
    for (int j = from; j < ai && hit < 0; ++j) {
      if (level.aiObjects[j].objectId == d) hit = items + j;
    }
  }
  if (hit < 0) {
    result.message = kNoMoreItems;
    return result;
  }
  result.found = true;
  result.item = hit;
  // Selecting the hit also selects its room; a room out of range leaves result.room at -1.
  SelectItem(hit);
  int objectId = 0, room = 0;
  CombinedItem(level, hit, objectId, room);
  SelectRoom(room);
  result.room = selectedRoom;
  return result;
}

SearchResult Session::FindItemTrigger(int t) {
  SearchResult result;
  if (!IsOpen()) return result;
  // The index lists the commands naming t in trigger order, so in entry order.
  const auto commands = relations.ItemCommands(t);
  // A negative cursor reads as 0. lower_bound finds the first command whose trigger's entry is at
  // or past the cursor, which relies on the commands being in entry order. The cursor is then set
  // to that entry itself.
  const uint32_t from = uint32_t(std::max(findCursor, 0));
  const auto hit = std::lower_bound(
      commands.begin(), commands.end(), from,
      [this](const CommandRef& c, uint32_t e) { return relations.triggers[c.trigger].entry < e; });
  if (hit != commands.end()) {
    const int e = static_cast<int>(relations.triggers[hit->trigger].entry);
    findCursor = e;
    return ShowFoundSector(e);
  }
  result.message = kNoMoreTriggers;
  return result;
}

SearchResult Session::FindCommand(int typeChoice, int commandChoice) {
  SearchResult result;
  if (!IsOpen()) return result;
  // A choice of 0 or less allows 0-99, meaning any type or code; choice i allows only i - 1, so
  // type choice 3 finds triggers of type 2.
  auto range = [](int choice, int& low, int& high) {
    if (choice <= 0) {
      low = 0;
      high = 99;
    } else {
      low = high = choice - 1;
    }
  };
  int typeLow, typeHigh, commandLow, commandHigh;
  range(typeChoice, typeLow, typeHigh);
  range(commandChoice, commandLow, commandHigh);
  // The first trigger at or past the cursor wins if its type is in range and it has at least one
  // command in range.
  for (size_t t = relations.FirstTriggerFrom(findCursor); t < relations.triggers.size(); ++t) {
    const tfdlist& trigger = relations.Function(floorData, uint32_t(t)).trigger;
    const int type = trigger.triggerType;
    if (type < typeLow || type > typeHigh) continue;
    for (const TriggerCommand& c : trigger.commands) {
      if (c.code >= commandLow && c.code <= commandHigh) {
        const int e = static_cast<int>(relations.triggers[t].entry);
        findCursor = e;
        return ShowFoundSector(e);
      }
    }
  }
  result.message = kNoMoreTriggers;
  return result;
}

SearchResult Session::ShowFoundSector(int e) {
  SearchResult result;
  result.entry = e;
  // result.entry is filled even when no such entry exists.
  if (e < 0 || size_t(e) >= floorData.floorDataEntries.size()) {
    result.message = kNotApplied;
    return result;
  }
  // The index holds the sectors of every trigger's list, in the order the
  // rooms and their sectors are stored: the first one is the one shown.
  const size_t t = relations.FirstTriggerFrom(e);
  // FirstTriggerFrom gives the first trigger at or past e; that trigger belongs to e only when its
  // entry equals e.
  if (t < relations.triggers.size() && relations.triggers[t].entry == uint32_t(e) &&
      relations.triggers[t].sectorCount > 0) {
    const SectorRef s = relations.Sectors(uint32_t(t))[0];
    // SelectRoom clears the column and row, so they are set after it.
    SelectRoom(s.room);
    selectedColumn = s.column;
    selectedRow = s.row;
    result.found = true;
    result.room = s.room;
    result.column = s.column;
    result.row = s.row;
    result.sector = ShowSectorFloorData(level, floorData, catalog, s.room, s.column, s.row);
    return result;
  }
  if (t < relations.triggers.size() && relations.triggers[t].entry == uint32_t(e)) {
    result.message = kNotApplied;  // a trigger no sector uses
    return result;
  }
  // A list without a trigger: look for a sector pointing at it.
  const uint16_t start = floorData.floorDataEntries[e].start;
  const auto& index = floorData.entryOfFloorIndex;
  // The scan runs only when the entry's start maps back to e in entryOfFloorIndex, or lies past
  // that table.
  const bool reachable = start >= index.size() || index[start] == e;
  for (int r = 0; reachable && r < level.numRooms; ++r) {
    const troom& room = level.rooms[r];
    const size_t sectors =
        std::min(room.sectors.size(), size_t(room.numXSectors) * room.numZSectors);
    for (size_t k = 0; k < sectors; ++k) {
      if (room.sectors[k].floorDataIndex != start) continue;
      // Sectors are stored X-major: with 4 rows, k = 9 gives column 3, row 2, both 1-based.
      const int x = static_cast<int>(k / room.numZSectors) + 1;
      const int z = static_cast<int>(k % room.numZSectors) + 1;
      SelectRoom(r);
      selectedColumn = x;
      selectedRow = z;
      result.found = true;
      result.room = r;
      result.column = x;
      result.row = z;
      result.sector = ShowSectorFloorData(level, floorData, catalog, r, x, z);
      return result;
    }
  }
  result.message = kNotApplied;
  return result;
}

}  // namespace ruvik
