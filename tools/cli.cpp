// ruvikinspect-cli: the level library for scripts and for machines without a
// display.
#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "inspector/session.h"
#include "level/generate.h"
#include "level/messages.h"
#include "level/trlevel.h"
#include "scene/helper_images.h"
#include "scene/offscreen.h"

namespace {

using ruvik::Ttrlevel;

enum Exit { kOk = 0, kMissing = 1, kUnknownSignature = 2, kDamaged = 3, kUsage = 4, kNoOpenGL = 5 };

// Loads `path`, printing the reason on failure. Returns the exit code.
int LoadLevel(Ttrlevel& level, const std::string& path) {
  try {
    switch (level.Load(path)) {
      case 0:
        return kOk;
      case 1:
        std::cerr << "ruvikinspect-cli: no such file: " << path << "\n";
        return kMissing;
      default: {
        uint32_t signature = 0;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
          if (std::fread(&signature, 1, 4, f) != 4) signature = 0;
          std::fclose(f);
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", signature);
        std::cerr << "ruvikinspect-cli: " << path << ": unrecognised signature " << hex
                  << " (not a level file of a known generation)\n";
        return kUnknownSignature;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "ruvikinspect-cli: " << path << ": " << e.what() << "\n";
    return kDamaged;
  }
}

std::vector<std::pair<const char*, long long>> SectionCounts(const Ttrlevel& l) {
  std::vector<std::pair<const char*, long long>> c = {
      {"rooms", l.numRooms},
      {"floor data words", l.numFloorData},
      {"mesh data words", l.numMeshData},
      {"mesh pointers", l.numMeshPointers},
      {"animations", l.numAnimations},
      {"state changes", l.numStateChanges},
      {"anim dispatches", l.numAnimDispatches},
      {"anim commands", l.numAnimCommands},
      {"mesh trees", l.numMeshTrees},
      {"frames", l.numFrames},
      {"moveables", l.numMoveables},
      {"static meshes", l.numStaticMeshes},
      {"object textures", l.numObjectTextures},
      {"sprite textures", l.numSpriteTextures},
      {"sprite sequences", l.numSpriteSequences},
      {"cameras", l.numCameras},
      {"flyby cameras", l.numFlybyCameras},
      {"sound sources", l.numSoundSources},
      {"boxes", l.numBoxes},
      {"overlaps", l.numOverlaps},
      {"animated textures", l.numAnimatedTextures},
      {"items", l.numItems},
      {l.LevelVersion >= ruvik::kTR4 ? "AI objects" : "cinematic frames", l.numAiObjects},
      {"demo data bytes", l.numDemoData},
      {"sound details", l.numSoundDetails},
      {"sample indices", l.numSampleIndices},
      {"samples", l.numSamples},
  };
  return c;
}

int Info(const std::string& path, bool json) {
  Ttrlevel level;
  if (int rc = LoadLevel(level, path); rc != kOk) return rc;
  if (json) {
    nlohmann::ordered_json j;
    j["file"] = path;
    j["code"] = level.LevelVersion;
    j["game"] = ruvik::GameName(level.LevelVersion);
    j["textiles"] = level.numTextiles;
    for (const auto& [name, count] : SectionCounts(level)) j["sections"][name] = count;
    j["rooms"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < level.rooms.size(); ++i) {
      const ruvik::troom& r = level.rooms[i];
      j["rooms"].push_back({{"index", i},
                            {"x", r.x},
                            {"z", r.z},
                            {"yTop", r.yTop},
                            {"yBottom", r.yBottom},
                            {"sectorsX", r.numXSectors},
                            {"sectorsZ", r.numZSectors},
                            {"vertices", r.numVertices},
                            {"rectangles", r.numRectangles},
                            {"triangles", r.numTriangles},
                            {"statics", r.numStatics},
                            {"portals", r.numPortals},
                            {"flags", r.flags}});
    }
    std::cout << j.dump(2) << "\n";
    return kOk;
  }
  std::cout << "file: " << path << "\n"
            << "generation: " << level.LevelVersion << " (" << ruvik::GameName(level.LevelVersion)
            << ")\n"
            << "textiles: " << level.numTextiles << "\n";
  for (const auto& [name, count] : SectionCounts(level)) std::cout << name << ": " << count << "\n";
  for (size_t i = 0; i < level.rooms.size(); ++i) {
    const ruvik::troom& r = level.rooms[i];
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%04X", r.flags);
    std::cout << "room " << i << ": x " << r.x << " z " << r.z << " y " << r.yTop << ".."
              << r.yBottom << ", sectors " << r.numXSectors << "x" << r.numZSectors << ", vertices "
              << r.numVertices << ", rectangles " << r.numRectangles << ", triangles "
              << r.numTriangles << ", statics " << r.numStatics << ", portals " << r.numPortals
              << ", flags " << flags << "\n";
  }
  return kOk;
}

int Save(const std::string& path, const std::string& out) {
  Ttrlevel level;
  if (int rc = LoadLevel(level, path); rc != kOk) return rc;
  try {
    level.Save(out);
  } catch (const std::exception& e) {
    std::cerr << "ruvikinspect-cli: cannot save " << out << ": " << e.what() << "\n";
    return kDamaged;
  }
  std::cout << "saved " << out << " (" << ruvik::GameName(level.LevelVersion) << ", code "
            << level.LevelVersion << ")\n";
  return kOk;
}

int Demo(const std::string& out, int code) {
  ruvik::GenerateOptions options;
  options.code = code;
  options.rooms = 4;
  Ttrlevel level = ruvik::GenerateLevel(options);
  try {
    level.Save(out);
  } catch (const std::exception& e) {
    std::cerr << "ruvikinspect-cli: cannot save " << out << ": " << e.what() << "\n";
    return kDamaged;
  }
  std::cout << "wrote demo level " << out << "\n";
  return kOk;
}

// The catalog beside the executable, unless one is given.
std::string DefaultCatalog() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "trcatalog.xml";
  return (exe.parent_path() / "trcatalog.xml").string();
}

// Opens a level with its catalog and decoded floor data. Returns the exit code.
int OpenSession(ruvik::Session& session, const std::string& path, const std::string& catalog) {
  if (int rc = LoadLevel(session.level, path); rc != kOk) return rc;
  try {
    session.Rebuild(catalog.empty() ? DefaultCatalog() : catalog);
  } catch (const ruvik::CatalogError& e) {
    std::cerr << "ruvikinspect-cli: " << e.what() << "\n";
    return kDamaged;
  }
  if (!session.catalogStatus.found) {
    std::cerr << "ruvikinspect-cli: no catalog found; objects are shown by number\n";
  } else if (!session.catalogStatus.warning.empty()) {
    std::cerr << "ruvikinspect-cli: " << session.catalogStatus.warning << "\n";
  }
  return kOk;
}

void PrintLines(const std::vector<std::string>& lines, const char* indent = "") {
  for (const auto& line : lines) std::cout << indent << line << "\n";
}

int Rooms(const std::string& path, const std::string& catalog) {
  ruvik::Session s;
  if (int rc = OpenSession(s, path, catalog); rc != kOk) return rc;
  for (int r = 0; r < s.level.numRooms; ++r) {
    std::cout << s.roomList[r] << "\n";
    PrintLines(ruvik::ShowRoomInfo(s.level.rooms[r]), "  ");
  }
  return kOk;
}

int Items(const std::string& path, const std::string& catalog) {
  ruvik::Session s;
  if (int rc = OpenSession(s, path, catalog); rc != kOk) return rc;
  for (size_t i = 0; i < s.itemList.size(); ++i) {
    int objectId = 0, room = 0;
    ruvik::CombinedItem(s.level, static_cast<int>(i), objectId, room);
    const std::string kind = ruvik::CatalogKind(s.catalog, objectId);
    std::cout << s.itemList[i] << "\troom " << room << "\tkind "
              << (kind.empty() ? "unknown" : kind) << "\n";
  }
  return kOk;
}

void PrintSector(const ruvik::SectorText& text) {
  std::cout << "Raw floor data\n";
  PrintLines(text.raw, "  ");
  std::cout << "Trigger Details\n";
  PrintLines(text.details, "  ");
}

int FloorData(const std::string& path, const std::string& catalog, int room, int column, int row,
              bool all) {
  ruvik::Session s;
  if (int rc = OpenSession(s, path, catalog); rc != kOk) return rc;
  if (all) {
    for (int r = 0; r < s.level.numRooms; ++r) {
      const ruvik::troom& rm = s.level.rooms[r];
      for (int x = 1; x <= rm.numXSectors; ++x) {
        for (int z = 1; z <= rm.numZSectors; ++z) {
          const size_t k = ruvik::SectorIndex(rm.numZSectors, x, z);
          if (k == 0 || k > rm.sectors.size() || rm.sectors[k - 1].floorDataIndex == 0) continue;
          std::cout << "room " << r << " column " << x << " row " << z << "\n";
          PrintSector(ruvik::ShowSectorFloorData(s.level, s.floorData, s.catalog, r, x, z));
        }
      }
    }
    return kOk;
  }
  if (room < 0 || room >= s.level.numRooms) {
    std::cerr << "ruvikinspect-cli: no room " << room << " (the level has " << s.level.numRooms
              << ")\n";
    return kDamaged + 1;
  }
  PrintSector(ruvik::ShowSectorFloorData(s.level, s.floorData, s.catalog, room, column, row));
  return kOk;
}

// A choice of a search list by its text ("ANY", "SWITCH IS ON", ...) or its number.
int Choice(const std::string& value, const char* const* choices, int count) {
  for (int k = 0; k < count; ++k) {
    if (value == choices[k]) return k;
  }
  try {
    size_t used = 0;
    const int code = std::stoi(value, &used);
    if (used == value.size() && code >= 0 && code < count - 1) return code + 1;
  } catch (const std::exception&) {
  }
  return -1;
}

int FindCommand(const std::string& path, const std::string& catalog, const std::string& type,
                const std::string& command) {
  const int typeChoice = Choice(type, ruvik::kTriggerTypeChoices, 14);
  const int commandChoice = Choice(command, ruvik::kTriggerCommandChoices, 16);
  if (typeChoice < 0 || commandChoice < 0) {
    std::cerr << "ruvikinspect-cli: unknown "
              << (typeChoice < 0 ? "trigger type " + type : "command " + command)
              << "; use ANY, a name of the search lists or a number\n";
    return kDamaged + 1;
  }
  ruvik::Session s;
  if (int rc = OpenSession(s, path, catalog); rc != kOk) return rc;
  s.findCursor = 1;
  int hits = 0;
  for (;;) {
    const ruvik::SearchResult r = s.FindCommand(typeChoice, commandChoice);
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
  if (hits == 0) std::cout << "No more triggers found for this item.\n";
  return kOk;
}

struct RenderRequest {
  std::string level, out, allRooms, size = "800x600";
  int room = -1, selectItem = -1;
  ruvik::ViewOptions options;
};

// Draws one room as the window shows it after "Center Camera" into a PNG, or
// every room into a folder with --all-rooms.
int Render(const RenderRequest& q, const std::string& catalog, char* program) {
  int width = 0, height = 0;
  char tail = 0;
  if (std::sscanf(q.size.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 1 ||
      height < 1 || width > 8192 || height > 8192) {
    std::cerr << "ruvikinspect-cli: render: --size takes WIDTHxHEIGHT, 1 to 8192 each\n";
    return kUsage;
  }
  if (q.allRooms.empty() == q.out.empty()) {
    std::cerr << "ruvikinspect-cli: render needs --out FILE.png (with --room) or --all-rooms DIR\n";
    return kUsage;
  }
  ruvik::Session s;
  if (int rc = OpenSession(s, q.level, catalog); rc != kOk) return rc;
  if (q.allRooms.empty() && (q.room < 0 || q.room >= s.level.numRooms)) {
    std::cerr << "ruvikinspect-cli: render: no room " << q.room << " (the level has "
              << s.level.numRooms << " rooms)\n";
    return kUsage;
  }
  if (q.selectItem >= 0 && s.SelectItem(q.selectItem) < 0 && s.selectedItem != q.selectItem) {
    std::cerr << "ruvikinspect-cli: render: no item " << q.selectItem << "\n";
    return kUsage;
  }
  // Without any display the window system cannot start: use the offscreen one,
  // which says plainly whether it can draw.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  ruvik::OffscreenScene scene;
  std::string error;
  if (!scene.Create(width, height, error)) {
    std::cerr << "ruvikinspect-cli: render: " << error
              << "; run it with a display, for example under xvfb-run\n";
    return kNoOpenGL;
  }
  const ruvik::MessageHandler old = ruvik::SetMessageHandler(
      [](const std::string& text) { std::cerr << "ruvikinspect-cli: " << text << "\n"; });
  scene.OpenLevel(s, ruvik::ProgramFolder());
  std::vector<int> rooms;
  if (q.allRooms.empty()) {
    rooms.push_back(q.room);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(q.allRooms, ec);
    for (int r = 0; r < s.level.numRooms; ++r) rooms.push_back(r);
  }
  ruvik::SceneCounts total;
  int written = 0, failed = 0;
  for (int r : rooms) {
    const int item = s.selectedItem;
    s.SelectRoom(r);
    s.selectedItem = item;
    const QImage picture = scene.RenderRoom(s, q.options);
    const ruvik::SceneCounts& c = scene.State().counts;
    total.rectangles += c.rectangles;
    total.triangles += c.triangles;
    total.skippedFaces += c.skippedFaces;
    total.statics += c.statics;
    total.moveables += c.moveables;
    total.sprites += c.sprites;
    total.missing += c.missing;
    char name[32];
    std::snprintf(name, sizeof name, "room_%03d.png", r);
    const std::string file =
        q.allRooms.empty() ? q.out : (std::filesystem::path(q.allRooms) / name).string();
    if (picture.isNull() || !picture.save(QString::fromStdString(file), "PNG")) {
      std::cerr << "ruvikinspect-cli: render: cannot write " << file << "\n";
      ++failed;
    } else {
      ++written;
    }
  }
  ruvik::SetMessageHandler(old);
  std::cout << "rendered " << written << " of " << rooms.size() << " rooms: " << total.rectangles
            << " rectangles, " << total.triangles << " triangles, " << total.statics << " statics, "
            << total.moveables + total.sprites << " items (" << total.sprites << " as sprites), "
            << total.missing << " missing objects, " << total.skippedFaces << " faces skipped\n";
  return failed ? kDamaged : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"RuvikInspect command-line tool: inspect and re-save Tomb Raider level files"};
  app.require_subcommand(1);
  app.fallthrough();  // --catalog may follow the command name

  std::string level, out;
  bool json = false;
  int code = ruvik::kTR2;

  auto* info =
      app.add_subcommand("info", "Show the generation, section counts and rooms of a level");
  info->add_option("LEVEL", level, "Level file")->required();
  info->add_flag("--json", json, "Print JSON instead of text");

  auto* save = app.add_subcommand("save", "Load a level and save it again to OUT");
  save->add_option("LEVEL", level, "Level file")->required();
  save->add_option("OUT", out, "File to write")->required();

  auto* demo = app.add_subcommand("demo", "Write a small generated level to OUT");
  demo->add_option("OUT", out, "File to write (its extension decides the layout)")->required();
  demo->add_option("--code", code, "Generation code 1-7")->check(CLI::Range(1, 7));

  std::string catalog;
  int room = 0, column = 1, row = 1;
  bool all = false;
  std::string type, command;
  app.add_option("--catalog", catalog, "Object catalog (default: trcatalog.xml beside the program)")
      ->check(CLI::ExistingFile);

  auto* rooms = app.add_subcommand("rooms", "Show the information text of every room");
  rooms->add_option("LEVEL", level, "Level file")->required();

  auto* items =
      app.add_subcommand("items", "List the items (and AI objects) with their rooms and kinds");
  items->add_option("LEVEL", level, "Level file")->required();

  auto* floordata = app.add_subcommand("floordata", "Show the floor data of one sector, or of all");
  floordata->add_option("LEVEL", level, "Level file")->required();
  floordata->add_option("ROOM", room, "Room number");
  floordata->add_option("COLUMN", column, "Sector column, 1-based (X)");
  floordata->add_option("ROW", row, "Sector row, 1-based (Z)");
  floordata->add_flag("--all", all, "Every sector with floor data in every room");

  auto* find = app.add_subcommand("find-command", "Find the triggers of a type with a command");
  find->add_option("LEVEL", level, "Level file")->required();
  find->add_option("TYPE", type, "Trigger type: ANY, a name such as \"SWITCH IS ON\", or 0-12")
      ->required();
  find->add_option("COMMAND", command, "Command: ANY, a name such as ITEM, or 0-14")->required();

  RenderRequest rq;
  auto* render = app.add_subcommand(
      "render", "Draw a room as the 3D view shows it (camera centred) into a PNG picture");
  render->add_option("LEVEL", rq.level, "Level file")->required();
  render->add_option("--room", rq.room, "Room number");
  render->add_option("--out", rq.out, "PNG file to write");
  render->add_option("--all-rooms", rq.allRooms, "Write room_NNN.png of every room into DIR");
  render->add_option("--size", rq.size, "Picture size WIDTHxHEIGHT (default 800x600)");
  render->add_flag("--wireframe-room", rq.options.wireframeRoom, "Room in wireframe");
  render->add_flag("--wireframe-objects", rq.options.wireframeObjects, "Items in wireframe");
  render->add_flag("--textured-room", rq.options.texturedRoom, "Room faces with the helper image");
  render->add_flag("--hide-items", rq.options.hideItems, "No items");
  render->add_flag("--hide-statics", rq.options.hideStaticMesh, "No static meshes");
  render->add_option("--select-item", rq.selectItem, "Combined item index drawn as selected");

  CLI11_PARSE(app, argc, argv);
  if (*render) return Render(rq, catalog, argv[0]);
  if (*info) return Info(level, json);
  if (*save) return Save(level, out);
  if (*rooms) return Rooms(level, catalog);
  if (*items) return Items(level, catalog);
  if (*floordata) {
    if (!all && floordata->count("ROW") == 0) {
      std::cerr << "ruvikinspect-cli: floordata needs ROOM COLUMN ROW, or --all\n";
      return kDamaged + 1;
    }
    return FloorData(level, catalog, room, column, row, all);
  }
  if (*find) return FindCommand(level, catalog, type, command);
  return Demo(out, code);
}
