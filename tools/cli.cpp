// ruvikinspect-cli: the level library for scripts and for machines without a
// display. Each family of commands lives in a cmd_*.cpp file of its own.
#include <CLI/CLI.hpp>

#include "tools/cli_common.h"

int main(int argc, char** argv) {
  using namespace ruvik::cli;
  CLI::App app{"RuvikInspect command-line tool: inspect and re-save Tomb Raider level files"};
  app.footer(kExitCodes);
  app.set_version_flag("--version", std::string("ruvikinspect-cli ") + RUVIK_VERSION);
  app.require_subcommand(1);
  app.fallthrough();  // --catalog may follow the command name

  Commands commands(app, argv[0]);
  app.add_option("--catalog", commands.catalogOption(),
                 "Object catalog (default: trcatalog.xml beside the program)");
  AddLevelCommands(commands);
  AddInspectCommands(commands);
  AddRenderCommand(commands);
  AddRelationCommands(commands);
  AddCompareCommands(commands);
  AddEditCommand(commands);
  AddExportCommand(commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);  // prints the message
    return kUsage;
  }
  return commands.Run();
}
