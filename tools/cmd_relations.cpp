// triggered-by, triggers, cameras and textures: what points at what, as the
// window's "Triggered by" list, floor data, "Cameras and sinks" and "Texture
// pages" pages show it. --json output carries "version".
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "inspector/relations.h"
#include "inspector/session.h"
#include "inspector/texts.h"
#include "scene/texture_pages.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

using nlohmann::json;
// Answers what points at what. triggered-by lists the triggers naming one item, triggers lists
// every trigger or only those with a sector in one room, cameras lists cameras, sinks and flyby
// sequences with the triggers naming them, and textures writes the texture pages as PNGs. Trigger
// entries are resolved through the Session's RelationIndex and described by DescribeTrigger, so
// the text and JSON forms come from the same TriggerLine. A room argument of 0 or more keeps only
// that room's sectors. kJsonVersion is the "version" of every JSON answer here.
constexpr int kJsonVersion = 1;

json SectorsJson(const RelationIndex& index, uint32_t t, int room = -1) {
  json out = json::array();
  // With the default room -1 every sector of the trigger is kept.
  for (const SectorRef& s : index.Sectors(t)) {
    if (room >= 0 && s.room != room) continue;
    out.push_back({{"room", s.room}, {"column", s.column}, {"row", s.row}});
  }
  return out;
}

json TriggerJson(const Session& s, uint32_t t, int room = -1) {
  // line.commands is read at the same index as trigger.commands, so DescribeTrigger must give one
  // text for each command of the entry.
  const TriggerLine line = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, t);
  const tfdlist& trigger = s.relations.Function(s.floorData, t).trigger;
  json commands = json::array();
  for (size_t c = 0; c < trigger.commands.size(); ++c) {
    const TriggerCommand& command = trigger.commands[c];
    commands.push_back({{"code", command.code},
                        {"name", CommandName(command.code)},
                        {"operand", command.operand},
                        {"text", line.commands[c]}});
  }
  json j = {{"entry", line.entry},
            {"type", line.type},
            {"type_name", line.typeName},
            {"sectors", SectorsJson(s.relations, t, room)},
            {"commands", commands}};
  // The key is written only for a trigger with a trigger item, so readers must treat it as
  // optional.
  if (line.triggerItem >= 0) j["trigger_item"] = line.triggerItem;
  return j;
}

void PrintTrigger(const Session& s, uint32_t t, int room = -1) {
  const TriggerLine line = DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, t);
  std::cout << "entry " << line.entry << "\t" << line.typeName;
  if (line.triggerItem >= 0) std::cout << "\ttrigger item " << line.triggerItem;
  std::cout << "\n  sectors:";
  bool any = false;
  for (const SectorRef& sector : s.relations.Sectors(t)) {
    if (room >= 0 && sector.room != room) continue;
    std::cout << " room " << sector.room << " (" << sector.column << "," << sector.row << ")";
    any = true;
  }
  // Prints "none" when no sector is left after the room filter, so the sectors line never ends
  // empty.
  std::cout << (any ? "\n" : " none\n");
  PrintLines(line.commands, "  ");
}

int TriggeredBy(const std::string& path, const std::string& catalog, int item, bool asJson) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  // ITEM is the combined index, so it is bounded by CombinedItemCount. With 30 combined entries, 0
  // to 29 are valid.
  if (item < 0 || item >= CombinedItemCount(s.level)) {
    Error("no item " + std::to_string(item) + " (the level has " +
          std::to_string(CombinedItemCount(s.level)) + ")");
    return kUsage;
  }
  const auto refs = ItemReferences(s.relations, item);
  if (asJson) {
    json list = json::array();
    for (const ItemReference& r : refs) {
      json j = TriggerJson(s, r.trigger);
      // A reference with command < 0 comes from the trigger's own trigger item, not from one of
      // its commands. It is labelled "trigger item" and has no "command" key. Otherwise it carries
      // the command's name and its position in the entry.
      j["names_it"] = r.command < 0 ? json("trigger item") : json(CommandName(r.code));
      if (r.command >= 0) j["command"] = r.command;
      j["text"] = TriggeredByText(s.level, s.catalog, s.floorData, s.relations, r);
      list.push_back(j);
    }
    std::cout << json{{"version", kJsonVersion},
                      {"item", item},
                      {"name", s.itemList[size_t(item)]},
                      {"triggered_by", list}}
                     .dump(2)
              << "\n";
    return opened;
  }
  std::cout << s.itemList[size_t(item)] << "\n";
  if (refs.empty()) std::cout << "  no trigger names this item\n";
  for (const ItemReference& r : refs)
    std::cout << "  " << TriggeredByText(s.level, s.catalog, s.floorData, s.relations, r) << "\n";
  return opened;
}

int Triggers(const std::string& path, const std::string& catalog, int room, bool asJson) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  // Only the upper bound is checked here. The parser's NonNegativeNumber check keeps a given
  // --room from being negative, and the default -1 means every room.
  if (room >= s.level.numRooms) {
    Error("no room " + std::to_string(room) + " (the level has " +
          std::to_string(s.level.numRooms) + ")");
    return kUsage;
  }
  // A trigger is kept when any of its sectors lies in the room. Triggers used by no sector are
  // kept only without --room.
  auto inRoom = [&](uint32_t t) {
    if (room < 0) return true;
    for (const SectorRef& sector : s.relations.Sectors(t))
      if (sector.room == room) return true;
    return false;
  };
  json list = json::array();
  for (uint32_t t = 0; t < s.relations.triggers.size(); ++t) {
    if (!inRoom(t)) continue;
    if (asJson) {
      // The room is passed on as well, so a trigger on sectors of rooms 2 and 5 listed with --room
      // 5 shows only its room 5 sector.
      list.push_back(TriggerJson(s, t, room));
    } else {
      PrintTrigger(s, t, room);
    }
  }
  if (asJson) {
    json j = {{"version", kJsonVersion}, {"triggers", list}};
    // "room" appears only when the listing was filtered.
    if (room >= 0) j["room"] = room;
    std::cout << j.dump(2) << "\n";
  }
  return opened;
}

int Cameras(const std::string& path, const std::string& catalog, bool asJson) {
  Session s;
  const int opened = OpenSession(s, path, catalog);
  if (!Loaded(opened)) return opened;
  const auto cameras = ListCameras(s.level, s.relations);
  const auto flybys = ListFlybyCameras(s.level);
  // Turns a list of trigger entries into their full TriggerJson objects, with every sector kept.
  auto entriesJson = [&](const std::vector<uint32_t>& triggers) {
    json out = json::array();
    for (const uint32_t t : triggers) out.push_back(TriggerJson(s, t));
    return out;
  };
  if (asJson) {
    json cams = json::array(), fly = json::array();
    for (const CameraInfo& c : cameras) {
      cams.push_back(
          {{"index", c.index},
           {"x", c.x},
           {"y", c.y},
           {"z", c.z},
           {"room", c.room},
           {"flags", c.flags},
           {"camera_of", entriesJson(TriggersNaming(s.relations, TargetKind::kCamera, c.index))},
           {"sink_of", entriesJson(TriggersNaming(s.relations, TargetKind::kSink, c.index))}});
    }
    for (const FlybyInfo& f : flybys) {
      fly.push_back({{"index", f.index},
                     {"sequence", f.sequence},
                     {"number", f.number},
                     {"x", f.x},
                     {"y", f.y},
                     {"z", f.z},
                     {"target", {f.targetX, f.targetY, f.targetZ}},
                     {"room", f.room},
                     {"fov", f.fov},
                     {"roll", f.roll},
                     {"timer", f.timer},
                     {"speed", f.speed},
                     {"flags", f.flags}});
    }
    // Flyby triggers name a sequence, not a camera. They are looked up once for each distinct
    // sequence, keyed by its decimal text, and every camera of that sequence shares the list.
    json sequences = json::object();
    for (const FlybyInfo& f : flybys) {
      const std::string key = std::to_string(f.sequence);
      if (!sequences.contains(key))
        sequences[key] = entriesJson(TriggersNaming(s.relations, TargetKind::kFlyby, f.sequence));
    }
    std::cout << json{{"version", kJsonVersion},
                      {"cameras", cams},
                      {"flyby_cameras", fly},
                      {"flyby_sequence_triggers", sequences}}
                     .dump(2)
              << "\n";
    return opened;
  }
  for (const CameraInfo& c : cameras) {
    std::cout << CameraText(c) << "\n";
    std::vector<uint32_t> users = TriggersNaming(s.relations, TargetKind::kCamera, c.index);
    const auto sinks = TriggersNaming(s.relations, TargetKind::kSink, c.index);
    // The text form merges camera and sink users into one list under the camera, while JSON keeps
    // them apart as camera_of and sink_of.
    users.insert(users.end(), sinks.begin(), sinks.end());
    PrintLines(TriggerUseLines(s.level, s.catalog, s.floorData, s.relations, users), "    ");
  }
  for (const FlybyInfo& f : flybys) {
    std::cout << FlybyText(f) << "\n";
    // Unlike the JSON form, the text repeats a sequence's triggers under each flyby camera of that
    // sequence.
    PrintLines(TriggerUseLines(s.level, s.catalog, s.floorData, s.relations,
                               TriggersNaming(s.relations, TargetKind::kFlyby, f.sequence)),
               "    ");
  }
  if (cameras.empty() && flybys.empty()) std::cout << "no cameras\n";
  return opened;
}

int Textures(const std::string& path, const std::string& folder) {
  Ttrlevel level;
  const int loaded = LoadLevel(level, path);
  if (!Loaded(loaded)) return loaded;
  std::error_code error;
  // The error_code overload keeps a failed folder creation from throwing. Only ExportPages' ok
  // flag decides on kCannotWrite.
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  std::string failed;
  const int written = ExportPages(level, folder, ok, failed);
  if (!ok) {
    Error("cannot write " + failed);
    return kCannotWrite;
  }
  // Singular only for exactly one page: "1 page", "0 pages", "3 pages".
  std::cout << written << " page" << (written == 1 ? "" : "s") << " (" << PageSourceForm(level)
            << ") written to " << folder << "\n";
  return loaded;
}

}  // namespace

void AddRelationCommands(Commands& c) {
  struct Options {
    std::string level, folder;
    // item starts at 0 and room at -1, which means no room filter.
    int item = 0, room = -1;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  // The catalog is captured by reference by the callbacks, so the Commands object must outlive
  // their runs.
  const std::string& catalog = c.catalog();

  auto* by = c.Add("triggered-by", "List the triggers that name an item, and from where",
                   [o, &catalog] { return TriggeredBy(o->level, catalog, o->item, o->json); });
  by->add_option("LEVEL", o->level, "Level file")->required();
  by->add_option("ITEM", o->item, "Item (combined index, as the item list numbers it)")->required();
  by->add_flag("--json", o->json, "JSON output");

  auto* triggers =
      c.Add("triggers", "List every trigger with its sectors and its commands resolved",
            [o, &catalog] { return Triggers(o->level, catalog, o->room, o->json); });
  triggers->add_option("LEVEL", o->level, "Level file")->required();
  triggers->add_option("--room", o->room, "Only the triggers of sectors of this room")
      ->check(CLI::NonNegativeNumber);
  triggers->add_flag("--json", o->json, "JSON output");

  auto* cameras = c.Add("cameras", "List the cameras, sinks and flyby cameras with their triggers",
                        [o, &catalog] { return Cameras(o->level, catalog, o->json); });
  cameras->add_option("LEVEL", o->level, "Level file")->required();
  cameras->add_flag("--json", o->json, "JSON output");

  auto* textures = c.Add("textures", "Write every texture page as a PNG (with alpha)",
                         [o] { return Textures(o->level, o->folder); });
  textures->add_option("LEVEL", o->level, "Level file")->required();
  textures->add_option("DIR", o->folder, "Folder for page_NNN.png (made when missing)")->required();
}

}  // namespace ruvik::cli
