// info, save and demo: the level file on its own, without a session.
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "level/generate.h"
#include "level/messages.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

// Runs the commands that need only a Ttrlevel. info prints the generation, damage report, section
// counts and per-room figures as text or JSON. save loads a file and writes it again. demo writes
// a generated four-room level. SectionCounts gives info one ordered list, so the text and JSON
// forms show the same sections in the same order. AddLevelCommands binds all three commands to one
// shared Options struct, and demo's --code is limited to 1 to 7 by the parser before Demo runs.
std::vector<std::pair<const char*, long long>> SectionCounts(const Ttrlevel& l) {
  // Counts are widened to long long so every section fits one pair type. The row for the AI-object
  // count is named by generation: AI objects from kTR4 on, cinematic frames before.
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
      {l.LevelVersion >= kTR4 ? "AI objects" : "cinematic frames", l.numAiObjects},
      {"demo data bytes", l.numDemoData},
      {"sound details", l.numSoundDetails},
      {"sample indices", l.numSampleIndices},
      {"samples", l.numSamples},
  };
  return c;
}

nlohmann::ordered_json DamageJson(const DamageReport& report) {
  // Each damage entry keeps its raw fields for tools and adds a kind name and a readable text. The
  // count of entries the report dropped goes out as "more".
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const DamageEntry& e : report.entries) {
    entries.push_back({{"kind", DamageKindName(e.kind)},
                       {"section", e.section},
                       {"unit", e.unit},
                       {"stated", e.stated},
                       {"held", e.held},
                       {"offset", e.offset},
                       {"inLevelData", e.inLevelData},
                       {"text", DescribeDamage(e)}});
  }
  return {{"damaged", !report.empty()}, {"entries", entries}, {"more", report.dropped}};
}

int Info(const std::string& path, bool json) {
  Ttrlevel level;
  const int loaded = LoadLevel(level, path);
  if (!Loaded(loaded)) return loaded;
  if (json) {
    nlohmann::ordered_json j;
    j["file"] = path;
    j["code"] = level.LevelVersion;
    j["game"] = GameName(level.LevelVersion);
    j["damage"] = DamageJson(level.damage);
    j["textiles"] = level.numTextiles;
    // ordered_json keeps the keys in SectionCounts order.
    for (const auto& [name, count] : SectionCounts(level)) j["sections"][name] = count;
    j["rooms"] = nlohmann::ordered_json::array();
    // Walks the rooms vector itself rather than numRooms, so only rooms actually held are listed.
    for (size_t i = 0; i < level.rooms.size(); ++i) {
      const troom& r = level.rooms[i];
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
    return loaded;
  }
  std::cout << "file: " << path << "\n"
            << "generation: " << level.LevelVersion << " (" << GameName(level.LevelVersion) << ")\n"
            << "textiles: " << level.numTextiles << "\n";
  for (const auto& [name, count] : SectionCounts(level)) std::cout << name << ": " << count << "\n";
  for (size_t i = 0; i < level.rooms.size(); ++i) {
    const troom& r = level.rooms[i];
    char flags[8];
    // Prints four upper-case hex digits, so flags 8 shows as 0x0008. Six characters plus the
    // terminator fit the 8-byte buffer.
    std::snprintf(flags, sizeof flags, "0x%04X", r.flags);
    std::cout << "room " << i << ": x " << r.x << " z " << r.z << " y " << r.yTop << ".."
              << r.yBottom << ", sectors " << r.numXSectors << "x" << r.numZSectors << ", vertices "
              << r.numVertices << ", rectangles " << r.numRectangles << ", triangles "
              << r.numTriangles << ", statics " << r.numStatics << ", portals " << r.numPortals
              << ", flags " << flags << "\n";
  }
  return loaded;
}

int Save(const std::string& path, const std::string& out, bool force) {
  Ttrlevel level;
  const int loaded = LoadLevel(level, path);
  if (!Loaded(loaded)) return loaded;
  // A level read as incomplete is not written unless --force is given. Refusing returns
  // kIncomplete, the same code the load produced.
  if (loaded == kIncomplete && !force) {
    Error("not saved: " + path + " is incomplete or damaged; --force saves what was read");
    return kIncomplete;
  }
  try {
    level.Save(out);
  } catch (const std::exception& e) {
    Error("cannot save " + out + ": " + e.what());
    return kCannotWrite;
  }
  std::cout << "saved " << out << " (" << GameName(level.LevelVersion) << ", code "
            << level.LevelVersion << ")\n";
  // The load status is returned, so a forced save of an incomplete level still exits with
  // kIncomplete.
  return loaded;
}

int Demo(const std::string& out, int code) {
  GenerateOptions options;
  options.code = code;
  // The room count is fixed; only the generation code comes from the command line.
  options.rooms = 4;
  Ttrlevel level = GenerateLevel(options);
  try {
    level.Save(out);
  } catch (const std::exception& e) {
    Error("cannot save " + out + ": " + e.what());
    return kCannotWrite;
  }
  std::cout << "wrote demo level " << out << "\n";
  return kOk;
}
}  // namespace

void AddLevelCommands(Commands& c) {
  struct Options {
    std::string level, out;
    bool json = false, force = false;
    // demo writes a kTR2 level when --code is not given.
    int code = kTR2;
  };
  auto o = std::make_shared<Options>();
  auto* info = c.Add("info", "Show the generation, section counts and rooms of a level",
                     [o] { return Info(o->level, o->json); });
  info->add_option("LEVEL", o->level, "Level file")->required();
  info->add_flag("--json", o->json, "Print JSON instead of text");

  auto* save = c.Add("save", "Load a level and save it again to OUT",
                     [o] { return Save(o->level, o->out, o->force); });
  save->add_option("LEVEL", o->level, "Level file")->required();
  save->add_option("OUT", o->out, "File to write")->required();
  save->add_flag("--force", o->force, "Save a level read from an incomplete or damaged file too");

  auto* demo =
      c.Add("demo", "Write a small generated level to OUT", [o] { return Demo(o->out, o->code); });
  demo->add_option("OUT", o->out, "File to write (its extension decides the layout)")->required();
  demo->add_option("--code", o->code, "Generation code 1-7")->check(CLI::Range(1, 7));
}

}  // namespace ruvik::cli
