#include "tools/cli_common.h"

#include <filesystem>
#include <iostream>

#include "level/messages.h"

namespace ruvik::cli {

const char* const kExitCodes =
    "Exit codes: 0 success; 1 the level file is missing, a folder or cannot be read; 2 not a "
    "level file (empty, too short, unrecognised signature); 3 damaged beyond loading (it follows "
    "no known layout); 4 loaded, but the file is incomplete or damaged (the report is printed on "
    "standard error; save writes nothing without --force); 5 wrong arguments; 6 the output file "
    "could not be written; 7 the object catalog could not be used; 8 render found no OpenGL.";

void Error(const std::string& text) { std::cerr << "ruvikinspect-cli: " << text << "\n"; }

// Loads `path`, printing the reason on failure and the damage report of an
// incomplete file. Returns kOk, kIncomplete or a failure code.
int LoadLevel(Ttrlevel& level, const std::string& path) {
  try {
    switch (level.Load(path)) {
      case 0:
        break;
      case 1:
        Error("no such file: " + path);
        return kCannotRead;
      default:
        Error(path + ": " + NotALevelMessage(path));
        return kNotALevel;
    }
  } catch (const FileError& e) {
    Error(e.what());
    return kCannotRead;
  } catch (const std::exception& e) {
    Error(path + ": " + e.what());
    return kDamaged;
  }
  if (level.damage.empty()) return kOk;
  std::cerr << path << ": " << FormatDamageReport(level.damage) << "\n";
  return kIncomplete;
}

// A load result that lets the command go on.
bool Loaded(int rc) { return rc == kOk || rc == kIncomplete; }

// The catalog beside the executable, unless one is given.
std::string DefaultCatalog() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "trcatalog.xml";
  return (exe.parent_path() / "trcatalog.xml").string();
}

// Opens a level with its catalog and decoded floor data. Returns kOk,
// kIncomplete (the level is usable) or a failure code.
int OpenSession(Session& session, const std::string& path, const std::string& catalog) {
  if (!catalog.empty() && !std::filesystem::exists(catalog)) {
    Error("catalog " + catalog + ": no such file");
    return kCatalog;
  }
  const int loaded = LoadLevel(session.level, path);
  if (!Loaded(loaded)) return loaded;
  try {
    session.Rebuild(catalog.empty() ? DefaultCatalog() : catalog);
  } catch (const CatalogError& e) {
    Error(e.what());
    return kCatalog;
  }
  if (!session.catalogStatus.warning.empty()) Error(session.catalogStatus.warning);
  return loaded;
}

void PrintLines(const std::vector<std::string>& lines, const char* indent) {
  for (const auto& line : lines) std::cout << indent << line << "\n";
}

CLI::App* Commands::Add(const std::string& name, const std::string& description,
                        std::function<int()> run) {
  CLI::App* sub = app_.add_subcommand(name, description);
  sub->footer(kExitCodes);
  commands_.emplace_back(sub, std::move(run));
  return sub;
}

int Commands::Run() const {
  for (const auto& [sub, run] : commands_) {
    if (*sub) return run();
  }
  return kUsage;
}

}  // namespace ruvik::cli
