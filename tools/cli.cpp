// ruvikinspect-cli: the level library for scripts and for machines without a
// display.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generate.h"
#include "trlevel.h"

namespace {

using ruvik::Ttrlevel;

enum Exit { kOk = 0, kMissing = 1, kUnknownSignature = 2, kDamaged = 3 };

// Loads `path`, printing the reason on failure. Returns the exit code.
int LoadLevel(Ttrlevel& level, const std::string& path) {
  try {
    switch (level.Load(path)) {
      case 0: return kOk;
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
              << r.yBottom << ", sectors " << r.numXSectors << "x" << r.numZSectors
              << ", vertices " << r.numVertices << ", rectangles " << r.numRectangles
              << ", triangles " << r.numTriangles << ", statics " << r.numStatics << ", portals "
              << r.numPortals << ", flags " << flags << "\n";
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"RuvikInspect command-line tool: inspect and re-save Tomb Raider level files"};
  app.require_subcommand(1);

  std::string level, out;
  bool json = false;
  int code = ruvik::kTR2;

  auto* info = app.add_subcommand("info", "Show the generation, section counts and rooms of a level");
  info->add_option("LEVEL", level, "Level file")->required();
  info->add_flag("--json", json, "Print JSON instead of text");

  auto* save = app.add_subcommand("save", "Load a level and save it again to OUT");
  save->add_option("LEVEL", level, "Level file")->required();
  save->add_option("OUT", out, "File to write")->required();

  auto* demo = app.add_subcommand("demo", "Write a small generated level to OUT");
  demo->add_option("OUT", out, "File to write (its extension decides the layout)")->required();
  demo->add_option("--code", code, "Generation code 1-7")->check(CLI::Range(1, 7));

  CLI11_PARSE(app, argc, argv);
  if (*info) return Info(level, json);
  if (*save) return Save(level, out);
  return Demo(out, code);
}
