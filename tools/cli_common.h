// What every command of ruvikinspect-cli shares: the exit codes, loading a
// level or a session with its report, and how a command is registered.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "inspector/session.h"
#include "level/trlevel.h"

namespace ruvik::cli {

// Exit codes of every command (listed in --help and the README).
enum Exit {
  kOk = 0,
  kCannotRead = 1,   // the level file is missing, a folder, or cannot be read
  kNotALevel = 2,    // empty, too short, or an unrecognised signature
  kDamaged = 3,      // follows no known layout: nothing was loaded
  kIncomplete = 4,   // loaded, but the file is incomplete or damaged (report on stderr)
  kUsage = 5,        // wrong arguments
  kCannotWrite = 6,  // the output file could not be written
  kCatalog = 7,      // the object catalog could not be used
  kNoOpenGL = 8,     // render: no OpenGL context could be made
};
extern const char* const kExitCodes;

void Error(const std::string& text);
// Loads `path`, printing the reason on failure and the damage report of an
// incomplete file. Returns kOk, kIncomplete or a failure code.
int LoadLevel(Ttrlevel& level, const std::string& path);
// A load result that lets the command go on.
bool Loaded(int rc);
// The catalog beside the executable.
std::string DefaultCatalog();
// Opens a level with its catalog and decoded floor data. Returns kOk,
// kIncomplete (the level is usable) or a failure code.
int OpenSession(Session& session, const std::string& path, const std::string& catalog);
void PrintLines(const std::vector<std::string>& lines, const char* indent = "");

// The command line being built: each command file adds its subcommands with
// Add and keeps its option values alive in the lambda it hands over.
class Commands {
 public:
  Commands(CLI::App& app, char* program) : app_(app), program_(program) {}
  CLI::App& app() { return app_; }
  // The global --catalog value ("" = the catalog beside the program).
  const std::string& catalog() const { return catalog_; }
  std::string& catalogOption() { return catalog_; }
  char* program() const { return program_; }
  // Adds subcommand `name`; `run` is called when it was chosen.
  CLI::App* Add(const std::string& name, const std::string& description, std::function<int()> run);
  // Runs the chosen subcommand; kUsage when none was.
  int Run() const;

 private:
  CLI::App& app_;
  char* program_;
  std::string catalog_;
  std::vector<std::pair<CLI::App*, std::function<int()>>> commands_;
};

// The command families, one file each.
void AddLevelCommands(Commands& c);     // info, save, demo
void AddInspectCommands(Commands& c);   // rooms, items, statics, floordata, find-command
void AddRenderCommand(Commands& c);     // render
void AddRelationCommands(Commands& c);  // triggered-by, triggers, cameras, textures
void AddCompareCommands(Commands& c);   // diff, check
void AddEditCommand(Commands& c);       // edit
void AddExportCommand(Commands& c);     // export

}  // namespace ruvik::cli
