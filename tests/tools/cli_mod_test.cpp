// The commands a mod project's scripts call: diff, check, edit --patch and
// the JSON item lists, as a script sees them (exit codes, texts, JSON).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/fixtures.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Fixture for the mod commands. Each test gets a folder under the system temp directory, named by
// the process id. SetUp creates it and TearDown removes it with everything inside, so each test
// starts with an empty folder. The helpers below place files in it and hand back full paths, ready
// to splice into command lines.
class ModCliTest : public ::testing::Test {
 protected:
  // The process id keeps two test processes from sharing a folder. Tests inside one process reuse
  // the same name, which works only because TearDown deletes the folder between them.
  fs::path dir = fs::temp_directory_path() / ("ruvik-modcli-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Writes the text exactly as given, in binary mode, so a patch's JSON reaches the tool byte for
  // byte. The path is returned so a call can sit inline in a command string.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // The binary twin of Write, for level bytes made by the fixture builder.
  std::string WriteLevel(const std::string& name, const fixture::Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Path(name);
  }
  // Output that does not parse is reported as a non-fatal failure, with the text attached, and a
  // null value is returned. The test keeps running instead of throwing out of the test body.
  static Json ParseJson(const CliRun& r) {
    try {
      return Json::parse(r.out);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not JSON: " << e.what() << "\n" << r.out;
      return Json();
    }
  }
};

// Plain concatenation with no separator added, so every argument must begin with "/", as in
// "/tr2/TITLE.tr2".
std::string Shared(const std::string& file) { return std::string(RUVIK_SHARED_LEVELS) + file; }
// Tests that need the real levels skip when the folder is missing, rather than failing.
bool HaveShared() { return fs::is_directory(RUVIK_SHARED_LEVELS); }

// One level of each game: equal to itself and to its unedited save; a copy
// edited by a patch differs by exactly the patch's changes, in both forms.
TEST_F(ModCliTest, DiffOfRealLevelsAndAnEditedCopy) {
  // Skipped rather than failed on machines without the real levels.
  if (!HaveShared()) GTEST_SKIP() << "no real levels";
  // One file per game. Each file gets its own trace, so a failure names the level it came from.
  for (const char* file :
       {"/tr1/TEST1.PHD", "/tr2/WALL.TR2", "/tr3/TEST1.TR2", "/tr4/TEST1.TR4", "/trc/TEST1.TRC"}) {
    SCOPED_TRACE(file);
    const std::string level = Shared(file);
    const std::string ext = fs::path(file).extension().string();
    // Diffing a file against itself must exit 0 and print only the fixed sentence.
    CliRun r = RunCli("diff " + level + " " + level);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "The levels are equal in meaning.\n");

    // The saved copy keeps the source's extension, so it is read back as the same game.
    const std::string saved = Path("saved" + ext);
    // ASSERT rather than EXPECT: without the saved copy, the diff that follows would only report a
    // missing file.
    ASSERT_EQ(RunCli("save " + level + " " + saved).status, 0);
    // A plain save must not change the level's meaning, so the diff exits 0.
    EXPECT_EQ(RunCli("diff " + level + " " + saved).status, 0);

    // Read item 0, move it a sector east, and flip room 0's sky flag.
    r = RunCli("items --json " + level);
    ASSERT_EQ(r.status, 0) << r.out;
    // The item list is a JSON array. entry is a copy of item 0 with every listed field.
    const Json items = ParseJson(r);
    ASSERT_FALSE(items.empty());
    Json entry = items[0];
    const int x = entry["x"];
    // Only x changes. For example, x 5000 becomes 6024, the value the diff must report later.
    entry["x"] = x + 1024;
    // Adding op "set" turns a listed entry into a patch entry. All other fields keep their current
    // values, so only x differs.
    entry["op"] = "set";
    r = RunCli("info --json " + level);
    // Room 0's flags come from info; bit 0x08 is read as the sky flag.
    const int flags = ParseJson(r)["rooms"][0]["flags"];
    const bool sky = flags & 0x08;
    // Two patch entries: the moved item and a room-flags entry that sets sky to the opposite of
    // its current state. This is why exactly two edits and two differences are expected.
    const Json patch = {entry, {{"op", "room-flags"}, {"room", 0}, {"sky", !sky}}};
    const std::string edited = Path("edited" + ext);
    // Write returns the patch file's path inline. --out sends the result to a new file and leaves
    // the source level untouched.
    r = RunCli("edit " + level + " --patch " + Write("p.json", patch.dump()) + " --out " + edited);
    ASSERT_EQ(r.status, 0) << r.out;
    // The whole output line is compared: the edit count and the output path.
    EXPECT_EQ(r.out, "applied 2 edits; saved " + edited + "\n");

    r = RunCli("diff " + level + " " + edited);
    // Exit status 1 means the levels differ; the text form must list each change.
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string name = entry["name"];
    // With x 5000, the expected line is "item 0 (NAME) moved: x 5000 -> 6024".
    EXPECT_NE(r.out.find("item 0 (" + name + ") moved: x " + std::to_string(x) + " -> " +
                         std::to_string(x + 1024) + "\n"),
              std::string::npos)
        << r.out;
    // Four upper-case hex digits on each side. For example, flags 0x0040 gives "flags 0x0040 ->
    // 0x0048".
    char hex[32];
    std::snprintf(hex, sizeof hex, "flags 0x%04X -> 0x%04X\n", flags, flags ^ 0x08);
    EXPECT_NE(r.out.find(std::string("room 0 changed: ") + hex), std::string::npos) << r.out;
    // The leading newline makes the count match a whole line, so "12 differences." would not
    // match.
    EXPECT_NE(r.out.find("\n2 differences.\n"), std::string::npos) << r.out;

    // The JSON form carries the same two changes and the same exit status 1.
    r = RunCli("diff --json " + level + " " + edited);
    EXPECT_EQ(r.status, 1);
    const Json d = ParseJson(r);
    EXPECT_EQ(d["version"], 1);
    EXPECT_EQ(d["equal"], false);
    EXPECT_EQ(d["a"]["file"], level);
    // ASSERT on the count before indexing, so a short array cannot be read past its end.
    ASSERT_EQ(d["differences"].size(), 2u) << r.out;
    // Room changes are listed before item changes, even though the patch lists the item first.
    EXPECT_EQ(d["differences"][0], Json({{"section", "rooms"},
                                         {"change", "changed"},
                                         {"field", "flags"},
                                         {"index", 0},
                                         {"a", flags},
                                         {"b", flags ^ 0x08}}));
    // Item differences also carry the item's name and the old and new values.
    EXPECT_EQ(d["differences"][1], Json({{"section", "items"},
                                         {"change", "moved"},
                                         {"field", "x"},
                                         {"index", 0},
                                         {"name", name},
                                         {"a", x},
                                         {"b", x + 1024}}));
  }
}

// Exit codes of diff: 2 when a file cannot be read as a level, 5 for a missing argument, 1 when
// the levels differ.
TEST_F(ModCliTest, DiffExitCodes) {
  const std::string a = WriteLevel("a.tr2", fixture::MakeLevel(3));
  // A missing second file gives 2 here, while info gives 1 for a missing file.
  EXPECT_EQ(RunCli("diff " + a + " " + Path("missing.tr2")).status, 2);
  EXPECT_EQ(RunCli("diff " + a + " " + Write("x.tr2", "RIFF....")).status, 2);
  // Only one file is given, which is a usage error.
  EXPECT_EQ(RunCli("diff " + a).status, 5);
  const std::string pipe = Path("pipe.tr2");
  // A FIFO with no writer would block any open for reading. A status of 2 shows the tool refused
  // it instead of waiting, and that the test did not hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(RunCli("diff " + pipe + " " + a).status, 2);  // refused, not waited on
  // Fixture codes 3 and 6 are different games, so the diff reports the game change itself.
  const CliRun r = RunCli("diff " + a + " " + WriteLevel("b.tr4", fixture::MakeLevel(6)));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("level changed: game TR2 -> TR4"), std::string::npos) << r.out;
}

// The shared folder and a damaged copy: counts, exit code, and the same
// report on one thread and on two.
TEST_F(ModCliTest, CheckOfTheSharedLevelsAndADamagedCopy) {
  if (!HaveShared()) GTEST_SKIP() << "no real levels";
  // The whole shared folder checked with default settings.
  CliRun r = RunCli("check " + std::string(RUVIK_SHARED_LEVELS));
  EXPECT_EQ(r.status, 0) << r.out;
  // popen makes the output a pipe, so no carriage-return progress bar may appear in it.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);  // no progress bar into a pipe
  // The shared folder is expected to hold ten levels, all sound.
  EXPECT_NE(r.out.find("10 files, 10 sound, 0 with problems"), std::string::npos) << r.out;

  // A damaged copy: the title level cut to half its size. For example, 1,000,000 bytes become
  // 500,000.
  fs::create_directories(dir / "mods");
  fs::copy_file(Shared("/tr2/TITLE.tr2"), dir / "mods/TITLE.tr2");
  fs::resize_file(dir / "mods/TITLE.tr2", fs::file_size(dir / "mods/TITLE.tr2") / 2);
  // Both folders in one run, so the report covers 11 files.
  const std::string both = std::string(RUVIK_SHARED_LEVELS) + " " + Path("mods");
  r = RunCli("check --json --jobs 1 " + both);
  // Exit 4 when any file is damaged; the other files still count as ok.
  EXPECT_EQ(r.status, 4);
  const Json one = ParseJson(r);
  EXPECT_EQ(one["version"], 1);
  EXPECT_EQ(one["summary"]["files"], 11);
  EXPECT_EQ(one["summary"]["ok"], 10);
  EXPECT_EQ(one["summary"]["damaged"], 1);
  // The copy from the second folder comes last, at index 10, after the ten shared files.
  EXPECT_EQ(one["files"][10]["file"], Path("mods") + "/TITLE.tr2");
  EXPECT_EQ(one["files"][10]["status"], "damaged");
  EXPECT_FALSE(one["files"][10]["damage"].empty());
  // The fifth entry in the sorted report is expected to be a TR2 level with 84 rooms whose save is
  // identical to the original.
  EXPECT_EQ(one["files"][4]["game"], "TR2");
  EXPECT_EQ(one["files"][4]["rooms"], 84);
  EXPECT_EQ(one["files"][4]["saveIdentical"], true);
  // Two jobs must give the very same JSON, order included, as one job does.
  r = RunCli("check --json --jobs 2 " + both);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(ParseJson(r), one);

  // On a terminal (a pseudo-terminal made by script(1)) the bar is drawn on
  // standard error, then cleared before the report.
  r = RunCli("-qec \"" + std::string(RUVIK_CLI) + " check " + Path("mods") + "\" /dev/null",
             "script");
  // A full bar is 30 '#' characters, here for 1 of 1 files.
  EXPECT_NE(r.out.find("\rchecking [##############################] 1/1"), std::string::npos)
      << r.out;
  // A carriage return followed by the erase-to-end-of-line sequence clears the bar before the
  // report is printed.
  EXPECT_NE(r.out.find("\r\033[K"), std::string::npos) << r.out;

  // A path that does not exist gives exit 1.
  EXPECT_EQ(RunCli("check " + Path("nothing-here")).status, 1);
  // Zero jobs is a usage error.
  EXPECT_EQ(RunCli("check --jobs 0 " + Path("mods")).status, 5);
}

// A faulty patch changes nothing: no file is written, the entry is named.
TEST_F(ModCliTest, EditRefusesAFaultyPatchWhole) {
  const std::string level = WriteLevel("a.tr4", fixture::MakeLevel(6));
  // Each case pairs a patch text with a piece of the error it must produce.
  const struct {
    const char* patch;
    const char* error;
  } cases[] = {
      {R"([{"op":"set","index":0,"x":1},{"op":"set","index":9,"x":1}])",
       "patch[1] (set): item 9 does not exist"},
      {R"([{"op":"set","index":0,"activationMask":99}])",
       "patch[0] (set): activationMask: 99 is out of range (0 to 31)"},
      {R"([{"op":"set","index":0,"speed":3}])", "patch[0] (set): unknown field \"speed\""},
      {R"([{"op":"set","index":0,)", "not valid JSON"},
  };
  // The first case has a valid entry 0 followed by an entry naming item 9, which does not exist.
  // The whole patch must still be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    const std::string out = Path("out.tr4");
    // Because the arguments contain "2>", Cli does not add 2>&1. Standard error is dropped, and
    // the output holds only the JSON report.
    const CliRun r = RunCli("edit " + level + " --patch " + Write("p.json", c.patch) + " --out " +
                            out + " --json 2>/dev/null");
    EXPECT_EQ(r.status, 5);
    // Nothing is written, not even for the entries that were valid.
    EXPECT_FALSE(fs::exists(out));
    const Json j = ParseJson(r);
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["ok"], false);
    // A substring match, so the error text may carry more words around the expected part.
    EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << j["error"];
  }
  // A patch file that does not exist is also exit 5.
  EXPECT_EQ(
      RunCli("edit " + level + " --patch " + Path("none.json") + " --out " + Path("o.tr4")).status,
      5);
}

// items --json holds every field of the level's items; statics --json of
// its statics; the plain lists gain position and angle columns.
TEST_F(ModCliTest, ItemsAndStaticsAsJson) {
  const std::string level = WriteLevel("a.tr4", fixture::MakeLevel(6));
  CliRun r = RunCli("items --json " + level);
  ASSERT_EQ(r.status, 0) << r.out;
  const Json items = ParseJson(r);
  // The items, then the AI objects.
  ASSERT_GT(items.size(), size_t(fixture::kItems));
  EXPECT_EQ(items[fixture::kItems]["ai"], true);
  EXPECT_EQ(items[fixture::kItems]["index"], fixture::kItems);
  for (int i = 0; i < fixture::kItems; ++i) {
    const Json& e = items[i];
    EXPECT_EQ(e["index"], i);
    EXPECT_EQ(e["ai"], false);
    EXPECT_EQ(e["objectId"], fixture::ItemObjectId(i));
    EXPECT_EQ(e["x"], fixture::ItemX(i));
    // Every field a patch can name must appear in each item entry.
    for (const char* key :
         {"room", "y", "z", "angle", "degrees", "ocb", "intensity", "flags", "activationMask",
          "invisible", "oneShot", "clearBody", "name", "kind"}) {
      EXPECT_TRUE(e.contains(key)) << key;
    }
    EXPECT_FALSE(e.contains("intensity2"));  // the fourth game keeps the OCB there
    // Degrees are the 16-bit angle scaled to a full turn. For example, 16384 gives 90.0.
    EXPECT_DOUBLE_EQ(e["degrees"].get<double>(), e["angle"].get<int>() * 360.0 / 65536);
  }
  r = RunCli("items " + level);
  // The plain list names entries "NAME.-INDEX", so ".-1\troom " is item 1's line.
  EXPECT_NE(r.out.find(".-1\troom "), std::string::npos) << r.out;
  // The position column follows the room, starting with the item's x.
  EXPECT_NE(r.out.find("\tat " + std::to_string(fixture::ItemX(1)) + ", "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" degrees)\n"), std::string::npos) << r.out;

  // The statics list is read from the same level.
  r = RunCli("statics --json " + level);
  ASSERT_EQ(r.status, 0) << r.out;
  const Json statics = ParseJson(r);
  // The fixture builds one static per room, so the count equals the default number of rooms.
  ASSERT_EQ(statics.size(), size_t(fixture::Options{}.rooms));  // one static a room
  // Statics are numbered within their room: room 1's first static has index 0 and object id 6.
  EXPECT_EQ(statics[1]["room"], 1);
  EXPECT_EQ(statics[1]["index"], 0);
  EXPECT_EQ(statics[1]["objectId"], 6);
  // Statics carry intensity2; the items of this game do not.
  for (const char* key : {"x", "y", "z", "angle", "degrees", "intensity", "intensity2"}) {
    EXPECT_TRUE(statics[1].contains(key)) << key;
  }
  r = RunCli("statics " + level);
  // The plain statics line shows the room, the index in the room, the id and then the position.
  EXPECT_NE(r.out.find("room 1 static 0\tid 6\tat "), std::string::npos) << r.out;
}

// The sample patches and a patch made of items --json entries: the schema
// and the program accept the same ones.
TEST_F(ModCliTest, PatchSchemaAndProgramAgree) {
  // An empty path fails the test instead of skipping it, so the schema check cannot silently go
  // missing.
  const std::string ajv = RUVIK_AJV;
  ASSERT_FALSE(ajv.empty()) << "ajv-cli is missing: scripts/setup.sh installs it";
  // One ajv run per folder (node starts slowly): one "FILE valid" or
  // "FILE invalid" line per file.
  const auto validate = [&](const std::string& files) {
    // The pattern is quoted so the shell passes it through unexpanded to ajv. Here the program run
    // is ajv, not the tool, and its standard error joins the output.
    return RunCli("validate -s " + std::string(RUVIK_PATCH_SCHEMA) + " -d \"" + files + "\"", ajv);
  };
  const std::string level = WriteLevel("a.trc", fixture::MakeLevel(7));
  CliRun r = RunCli("items --json " + level);
  // Every listed item becomes a "set" entry; the schema and the tool must both accept it.
  Json fromItems = ParseJson(r);
  for (Json& e : fromItems) e["op"] = "set";
  fs::create_directories(dir / "valid");
  fs::create_directories(dir / "invalid");
  // Placed among the valid samples, so the listed items count as one of the valid files.
  Write("valid/items.json", fromItems.dump());
  const std::string samples = RUVIK_PATCH_SAMPLES;
  // The samples are copied into the test folder, so ajv and edit read the same files.
  for (const char* kind : {"valid", "invalid"}) {
    for (const auto& e : fs::directory_iterator(samples + "/" + kind)) {
      fs::copy_file(e.path(), dir / kind / e.path().filename());
    }
  }
  // Exit 0 means every file in the folder passed the schema.
  r = validate(Path("valid") + "/*.json");
  EXPECT_EQ(r.status, 0) << r.out;
  // Exit 1 because at least one file failed the schema.
  r = validate(Path("invalid") + "/*.json");
  EXPECT_EQ(r.status, 1) << r.out;
  for (const char* kind : {"valid", "invalid"}) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / kind)) {
      SCOPED_TRACE(e.path().string());
      ++files;
      if (std::string(kind) == "invalid") {
        // This r is still the ajv run over the invalid folder, which must name each file as
        // invalid on its own line.
        EXPECT_NE(r.out.find(e.path().string() + " invalid\n"), std::string::npos) << r.out;
      }
      // Each file is also given to edit: valid ones must apply (exit 0) and invalid ones must be
      // refused (exit 5).
      const CliRun edit =
          RunCli("edit " + level + " --patch " + e.path().string() + " --out " + Path("o.trc"));
      EXPECT_EQ(edit.status, std::string(kind) == "valid" ? 0 : 5) << edit.out;
    }
    // Four valid files counting items.json, and six invalid ones. Both counts include every file
    // in each folder.
    EXPECT_EQ(files, std::string(kind) == "valid" ? 4 : 6);
  }
  // The items as listed set nothing.
  r = RunCli("edit " + level + " --patch " + Path("valid/items.json") + " --out " + Path("o.trc"));
  // Set entries equal to the current values count as no edits, yet the output file is still saved.
  EXPECT_EQ(r.out, "applied 0 edits; saved " + Path("o.trc") + "\n");
}

}  // namespace
