// rooms, items, floordata and find-command: what the inspector's pages show.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspector/exact_edits.h"
#include "inspector/placements.h"
#include "inspector/session.h"
#include "inspector/texts.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

// Carries the inspector's read-only listings: rooms, items, statics, floordata and find-command.
// Each one opens a Session, prints the inspector's texts or a JSON array, and returns the open
// status; statics only loads the level and needs no catalog. AddInspectCommands binds all of them
// to one shared Options struct, so each callback reads just the fields of its own command.
// Placement and PrintSector give the listings and floor data pages one layout, and Choice turns a
// trigger type or command argument into a search-list index for FindCommand.
int Rooms(const std::string& path, const std::string& catalog) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  for (int r = 0; r < s.level.numRooms; ++r) {
    std::cout << s.roomList[r] << "\n";
    PrintLines(ShowRoomInfo(s.level.rooms[r]), "  ");
  }
  return opened;
}

// "at X, Y, Z\tangle A (D degrees)": the position and angle columns.
std::string Placement(int32_t x, int32_t y, int32_t z, uint16_t angle) {
  // %g drops trailing zeros, printing 90 rather than 90.000000, and its longest output fits in 32
  // bytes.
  char degrees[32];
  std::snprintf(degrees, sizeof degrees, "%g", AngleDegrees(angle));
  return "at " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
         "\tangle " + std::to_string(angle) + " (" + degrees + " degrees)";
}

int Items(const std::string& path, const std::string& catalog, bool json) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  const std::vector<ItemFields> items = AllItemFields(s);
  if (json) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const ItemFields& f : items) j.push_back(ToJson(f));
    std::cout << j.dump(2) << "\n";
    return opened;
  }
  // Stops at the shorter of itemList and the field list, so neither is read past its end if their
  // lengths differ.
  for (size_t i = 0; i < s.itemList.size() && i < items.size(); ++i) {
    const ItemFields& f = items[i];
    std::cout << s.itemList[i] << "\troom " << f.room << "\tkind "
              << (f.kind.empty() ? "unknown" : f.kind) << "\t" << Placement(f.x, f.y, f.z, f.angle)
              << "\n";
  }
  return opened;
}

int Statics(const std::string& path, bool json) {
  // Reads the level directly, without a session or catalog, since static fields come from the
  // level alone.
  Ttrlevel level;
  const int loaded = LoadLevel(level, path);
  if (!Loaded(loaded)) return loaded;
  const std::vector<StaticFields> statics = AllStaticFields(level);
  if (json) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const StaticFields& f : statics) j.push_back(ToJson(f));
    std::cout << j.dump(2) << "\n";
    return loaded;
  }
  for (const StaticFields& f : statics) {
    std::cout << "room " << f.room << " static " << f.index << "\tid " << f.objectId << "\t"
              << Placement(f.x, f.y, f.z, f.angle) << "\tintensity " << f.intensity << "\n";
  }
  return loaded;
}

void PrintSector(const SectorText& text) {
  std::cout << "Raw floor data\n";
  PrintLines(text.raw, "  ");
  std::cout << "Trigger Details\n";
  PrintLines(text.details, "  ");
}

int FloorData(const std::string& path, const std::string& catalog, int room, int column, int row,
              bool all) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  if (all) {
    for (int r = 0; r < s.level.numRooms; ++r) {
      const troom& rm = s.level.rooms[r];
      // Columns and rows run from 1, matching the 1-based COLUMN and ROW arguments.
      for (int x = 1; x <= rm.numXSectors; ++x) {
        for (int z = 1; z <= rm.numZSectors; ++z) {
          const size_t k = SectorIndex(rm.numZSectors, x, z);
          // SectorIndex gives a 1-based position, hence k - 1. A result of 0, one past the stored
          // sectors, or a sector whose floorDataIndex is 0 is skipped, so only sectors with floor
          // data are printed.
          if (k == 0 || k > rm.sectors.size() || rm.sectors[k - 1].floorDataIndex == 0) continue;
          std::cout << "room " << r << " column " << x << " row " << z << "\n";
          PrintSector(ShowSectorFloorData(s.level, s.floorData, s.catalog, r, x, z));
        }
      }
    }
    return opened;
  }
  if (room < 0 || room >= s.level.numRooms) {
    Error("no room " + std::to_string(room) + " (the level has " +
          std::to_string(s.level.numRooms) + ")");
    return kUsage;
  }
  // A sector outside the room is a wrong argument too (column 0 reads as
  // column 1, as the decoder takes it).
  const troom& rm = s.level.rooms[room];
  // Column 0 is bounds-checked as 1, but the column as given is what reaches ShowSectorFloorData.
  // In a 4 x 3 room, column 0 row 2 passes, while column 5 or row 0 gives kUsage.
  const int c = column == 0 ? 1 : column;
  if (c < 1 || c > rm.numXSectors || row < 1 || row > rm.numZSectors) {
    Error("column " + std::to_string(column) + " row " + std::to_string(row) + " is outside room " +
          std::to_string(room) + " (" + std::to_string(rm.numXSectors) + " x " +
          std::to_string(rm.numZSectors) + " sectors)");
    return kUsage;
  }
  PrintSector(ShowSectorFloorData(s.level, s.floorData, s.catalog, room, column, row));
  return opened;
}

// A choice of a search list by its text ("ANY", "SWITCH IS ON", ...) or its number.
int Choice(const std::string& value, const char* const* choices, int count) {
  // Names must match exactly, case and spacing included.
  for (int k = 0; k < count; ++k) {
    if (value == choices[k]) return k;
  }
  try {
    size_t used = 0;
    // A number N selects entry N + 1, so numbers never reach entry 0. With 14 type choices, 0 to
    // 12 are accepted. Text with anything after the digits, such as "3x", fails the used check.
    // Non-numeric or overflowing text throws and ends at -1.
    const int code = std::stoi(value, &used);
    if (used == value.size() && code >= 0 && code < count - 1) return code + 1;
  } catch (const std::exception&) {
  }
  return -1;
}

int FindCommand(const std::string& path, const std::string& catalog, const std::string& type,
                const std::string& command) {
  // The counts bound both the name match and the number range: types take 0 to 12, commands 0 to
  // 14.
  const int typeChoice = Choice(type, kTriggerTypeChoices, 14);
  const int commandChoice = Choice(command, kTriggerCommandChoices, 16);
  if (typeChoice < 0 || commandChoice < 0) {
    // If both arguments are bad, only the trigger type is reported.
    std::cerr << "ruvikinspect-cli: unknown "
              << (typeChoice < 0 ? "trigger type " + type : "command " + command)
              << "; use ANY, a name of the search lists or a number\n";
    return kUsage;
  }
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  // The search starts at cursor 1. Each hit moves the cursor just past its own entry, so every
  // match is printed once, and the loop ends when FindCommand returns a negative entry.
  s.findCursor = 1;
  int hits = 0;
  for (;;) {
    const SearchResult r = s.FindCommand(typeChoice, commandChoice);
    if (r.entry < 0) break;
    ++hits;
    std::cout << "entry " << r.entry;
    if (r.found) {
      std::cout << "\troom " << r.room << "\tcolumn " << r.column << "\trow " << r.row << "\n";
    } else {
      std::cout << "\t(used by no sector)\n";
    }
    s.findCursor = r.entry + 1;
  }
  // Printed only when the whole search found nothing.
  if (hits == 0) std::cout << "No more triggers found for this item.\n";
  return opened;
}

}  // namespace

void AddInspectCommands(Commands& c) {
  struct Options {
    std::string level, type, command;
    // Column and row default to 1 so an unset value is still a valid 1-based sector.
    int room = 0, column = 1, row = 1;
    bool all = false, json = false;
  };
  auto o = std::make_shared<Options>();
  const std::string& catalog = c.catalog();

  auto* rooms = c.Add("rooms", "Show the information text of every room",
                      [o, &catalog] { return Rooms(o->level, catalog); });
  rooms->add_option("LEVEL", o->level, "Level file")->required();

  auto* items = c.Add(
      "items", "List the items (and AI objects) with their rooms, kinds, positions and angles",
      [o, &catalog] { return Items(o->level, catalog, o->json); });
  items->add_option("LEVEL", o->level, "Level file")->required();
  items->add_flag("--json", o->json,
                  "Print a JSON array of every field of each entry (an entry with \"op\": \"set\" "
                  "added is an edit for edit --patch)");

  auto* statics =
      c.Add("statics", "List the static meshes of every room with their positions and angles",
            [o] { return Statics(o->level, o->json); });
  statics->add_option("LEVEL", o->level, "Level file")->required();
  statics->add_flag("--json", o->json, "Print a JSON array of every field of each static mesh");

  // The callback needs the floordata App to ask whether ROW was given, but the App exists only
  // after Add returns. So a shared slot is captured and filled right after, before any parse runs
  // the callback.
  auto self = std::make_shared<CLI::App*>();
  CLI::App* floordata =
      c.Add("floordata", "Show the floor data of one sector, or of all", [o, &catalog, self] {
        // Positionals fill in order, so ROW is counted only when ROOM, COLUMN and ROW were all
        // given. Anything less without --all is refused.
        if (!o->all && (*self)->count("ROW") == 0) {
          Error("floordata needs ROOM COLUMN ROW, or --all");
          // The cast gives both returns of the lambda one type for return type deduction.
          return static_cast<int>(kUsage);
        }
        return FloorData(o->level, catalog, o->room, o->column, o->row, o->all);
      });
  *self = floordata;
  floordata->add_option("LEVEL", o->level, "Level file")->required();
  floordata->add_option("ROOM", o->room, "Room number");
  floordata->add_option("COLUMN", o->column, "Sector column, 1-based (X)");
  floordata->add_option("ROW", o->row, "Sector row, 1-based (Z)");
  floordata->add_flag("--all", o->all, "Every sector with floor data in every room");

  auto* find = c.Add("find-command", "Find the triggers of a type with a command",
                     [o, &catalog] { return FindCommand(o->level, catalog, o->type, o->command); });
  find->add_option("LEVEL", o->level, "Level file")->required();
  find->add_option("TYPE", o->type, "Trigger type: ANY, a name such as \"SWITCH IS ON\", or 0-12")
      ->required();
  find->add_option("COMMAND", o->command, "Command: ANY, a name such as ITEM, or 0-14")->required();
}

}  // namespace ruvik::cli
