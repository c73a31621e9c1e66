// One open level with everything the inspector builds from it: the catalog
// names, the decoded floor data, the lists the window shows and the
// selection that the views and searches share. No window: the window owns a
// Session and shows what it holds.
#pragma once

#include <string>
#include <vector>

#include "inspector/floordata.h"
#include "inspector/history.h"
#include "inspector/relations.h"
#include "inspector/sector_filters.h"
#include "inspector/texts.h"
#include "level/catalog.h"
#include "level/trlevel.h"

namespace ruvik {

// Combined item indices placed in one room.
struct titems_rec {
  int32_t count = 0;
  std::vector<uint16_t> items;
};

// What a search selected, or the message it shows when it found nothing.
struct SearchResult {
  bool found = false;
  std::string message;
  int item = -1;   // combined index selected (FindNextItem)
  int entry = -1;  // floor data entry found (trigger searches)
  int room = -1, column = -1, row = -1;
  SectorText sector;  // the found sector's floor data texts
};

// Entries of the trigger search lists ("Select trigger type/command you want
// to search"): entry 0 is "ANY", entry k selects type or command k - 1.
extern const char* const kTriggerTypeChoices[14];
extern const char* const kTriggerCommandChoices[16];

class Session {
 public:
  Ttrlevel level;
  ObjectCatalog catalog{};
  CatalogStatus catalogStatus;
  FloorData floorData;
  // What the triggers of `floorData` name, and the sectors that use them.
  RelationIndex relations;
  std::vector<titems_rec> roomItemLists;
  std::vector<std::string> roomList;      // "Room #n"
  std::vector<std::string> itemList;      // "<name>.-<combined index>"
  std::vector<std::string> moveableList;  // catalog names of the moveables

  int selectedRoom = -1;
  int selectedItem = -1;
  int selectedStatic = -1;
  int selectedColumn = -1, selectedRow = -1;
  int findCursor = 1;
  // The sector filters the map and the 3D view tint (kept across levels).
  SectorFilters sectorFilters;
  // Edits made since the level was opened, and whether it was saved since.
  EditHistory history;

  // A level is open when the room list holds an entry.
  bool IsOpen() const { return !roomList.empty(); }

  // Loads `fileName` and builds everything from it. Returns the load status
  // (0 loaded, 1 no such file, 2 unknown signature); LevelError, FileError
  // and CatalogError propagate. On failure the open level stays as it was.
  uint8_t Open(const std::string& fileName, const std::string& catalogFile,
               LevelProgress* gauge = nullptr);
  // Builds catalog slots, floor data and lists from `level` as it is, as
  // for a newly opened level: no edits to undo, nothing unsaved. A faulty
  // catalog raises CatalogError once all of that is built.
  void Rebuild(const std::string& catalogFile, LevelProgress* gauge = nullptr);
  // Refills the item list and `roomItemLists` from the items as they are.
  void RebuildItemLists();
  // Decodes the floor data again (and everything built from it) after an
  // edit changed its words.
  void FloorDataChanged();
  // Writes the level to `fileName` (the level's `Save`); a written level is
  // no longer modified. FileError and ZlibError propagate.
  uint8_t Save(const std::string& fileName);

  // Room selection: clears the selected sector.
  void SelectRoom(int room);
  // Item selection; returns the moveable list entry of the item's object
  // (its catalog slot), or -1.
  int SelectItem(int combinedIndex);

  SectorText SectorFloorData(int column, int row) const;
  // Static mesh k of the selected room; false (and nothing filled) without
  // an open level, a selected room or such a static.
  bool SelectStatic(int k, StaticInfo& info);

  SearchResult FindNextItem(int moveableIndex, int startIndex);
  SearchResult FindItemTrigger(int combinedIndex);
  // `typeChoice` and `commandChoice` are entries of the two search lists.
  SearchResult FindCommand(int typeChoice, int commandChoice);
  SearchResult ShowFoundSector(int entry);
};

}  // namespace ruvik
