// export: rooms with their statics and items as a glTF 2.0 binary file.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "level/zfile.h"
#include "scene/gltf_export.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

// Turns the export command's arguments into ExportOptions, checks the room number against the
// opened level, writes the .glb through ExportGlb and prints the returned counts as one sentence
// or as ordered JSON. ExportRequest is filled by the options AddExportCommand registers, and the
// callback reads it through the same shared_ptr when the command runs. Any exception from the
// writer becomes kCannotWrite. On success the session's open status is returned rather than kOk,
// so the exit code still carries what OpenSession reported.
struct ExportRequest {
  std::string level, out;
  int room = 0;
  bool wholeLevel = false, noItems = false, noStatics = false, json = false;
};

int Export(const ExportRequest& q, const std::string& catalog) {
  Session s;
  const int opened = OpenSession(s, q.level, catalog);
  if (!Loaded(opened)) return opened;
  ExportOptions options;
  options.wholeLevel = q.wholeLevel;
  options.room = q.room;
  // The request says what to leave out while the options say what to put in, so both flags are
  // inverted here.
  options.items = !q.noItems;
  options.statics = !q.noStatics;
  // The room is only checked for a single-room export. With 12 rooms, 0 to 11 pass and 12 gives
  // kUsage. With --whole-level the room is ignored.
  if (!options.wholeLevel && (options.room < 0 || options.room >= s.level.numRooms)) {
    Error("export: no room " + std::to_string(options.room) + " (the level has " +
          std::to_string(s.level.numRooms) + " rooms)");
    return kUsage;
  }
  ExportCounts c;
  try {
    c = ExportGlb(s, options, q.out);
  } catch (const FileError& e) {
    Error("export: " + std::string(e.what()));
    return kCannotWrite;
  } catch (const std::exception& e) {
    Error("export: " + q.out + ": " + e.what());
    return kCannotWrite;
  }
  if (q.json) {
    nlohmann::ordered_json j;
    j["version"] = 1;
    j["file"] = q.level;
    j["out"] = q.out;
    if (options.wholeLevel) {
      // The "room" key is always written, as null for a whole-level export, so readers find it in
      // both shapes.
      j["room"] = nullptr;
    } else {
      j["room"] = options.room;
    }
    j["rooms"] = c.rooms;
    j["rectangles"] = c.rectangles;
    j["triangles"] = c.triangles;
    j["untextured"] = c.untextured;
    j["skipped"] = c.skipped;
    j["statics"] = c.statics;
    j["items"] = c.items;
    j["sprites"] = c.sprites;
    j["missing"] = c.missing;
    std::cout << j.dump(2) << "\n";
  } else {
    // The noun follows the count: 1 prints "1 room: ", and any other count prints "rooms: ".
    std::cout << "exported " << c.rooms << (c.rooms == 1 ? " room: " : " rooms: ") << c.rectangles
              << " rectangles, " << c.triangles << " triangles (" << c.untextured << " untextured, "
              << c.skipped << " skipped), " << c.statics << " statics, " << c.items << " items ("
              << c.sprites << " as sprites), " << c.missing << " missing objects\n";
  }
  return opened;
}

}  // namespace

void AddExportCommand(Commands& c) {
  // The request sits in a shared_ptr owned by the callback, so the option bindings stay valid
  // after this function returns. Catalog is captured by reference, so the Commands object must
  // outlive the run.
  auto rq = std::make_shared<ExportRequest>();
  const std::string& catalog = c.catalog();
  auto* cmd = c.Add(
      "export",
      "Write a room (default room 0) or the whole level as glTF 2.0 binary (.glb): textured, lit "
      "geometry in metres with Y up, statics and items as named nodes",
      [rq, &catalog] { return Export(*rq, catalog); });
  cmd->add_option("LEVEL", rq->level, "Level file")->required();
  cmd->add_option("OUT", rq->out, "The .glb file to write")->required();
  auto* room = cmd->add_option("--room", rq->room, "Room number (default 0)");
  // excludes makes the parser refuse --whole-level together with --room, so Export never sees
  // both.
  cmd->add_flag("--whole-level", rq->wholeLevel, "Every room, each at its place")->excludes(room);
  cmd->add_flag("--no-items", rq->noItems, "Leave the items out");
  cmd->add_flag("--no-statics", rq->noStatics, "Leave the static meshes out");
  cmd->add_flag("--json", rq->json, "Print the summary as JSON (with a version field)");
}

}  // namespace ruvik::cli
