// triggered-by, triggers, cameras and textures: exit codes, the version of
// their JSON, and the same texts the window's lists show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "inspector/session.h"
#include "tests/support/fixtures.h"
#include "tests/tools/cli_run.h"

namespace {

using nlohmann::json;

// Each test gets its own folder under the system temp directory, named by process id. SetUp
// creates it and TearDown removes it with everything written inside, so files from Write never
// outlive a test.
class RelationsCli : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ruvik-rel-cli-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes the bytes unchanged, in binary mode, under dir and returns the full path, ready to
  // paste into a command line.
  std::string Write(const std::string& name, const fixture::Bytes& bytes) {
    const auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // The shared level with the most triggers; "" when there are none.
  static std::string RealLevel() {
    // When this file is absent, PrintsWhatTheWindowListsShow skips instead of failing.
    const std::string path = std::string(RUVIK_SHARED_LEVELS) + "/tr2/WALL.TR2";
    return std::filesystem::exists(path) ? path : "";
  }
  // Begins with a space so it can be appended straight after a level path or item number.
  const std::string catalog = std::string(" --catalog ") + RUVIK_CATALOG;
};

// Splits command output into lines; getline drops each newline, so a final newline adds no empty
// entry and the result compares directly with a vector of expected lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(RelationsCli, FixtureLevels) {
  fixture::Options options;
  options.textiles = 2;
  const std::string level = Write("a.tr4", fixture::MakeLevel(6, options));
  CliRun r = Cli("triggered-by " + level + " 1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no trigger names this item"), std::string::npos) << r.out;
  // An item number past the level's items, a room it lacks, and a missing item argument all exit 5
  // (wrong arguments).
  EXPECT_EQ(Cli("triggered-by " + level + " 99").status, 5);
  EXPECT_EQ(Cli("triggers " + level + " --room 7").status, 5);
  EXPECT_EQ(Cli("triggered-by " + level).status, 5);

  // Standard error goes to /dev/null so nothing printed there can mix into the text parsed as
  // JSON.
  r = Cli("triggers " + level + " --json 2>/dev/null");
  ASSERT_EQ(r.status, 0) << r.out;
  const json triggers = json::parse(r.out);
  EXPECT_EQ(triggers["version"], 1);
  EXPECT_TRUE(triggers["triggers"].empty());

  r = Cli("textures " + level + " " + (dir / "pages").string());
  EXPECT_EQ(r.status, 0) << r.out;
  // The summary must report the two pages set in options.textiles, and the first page must be
  // written as page_001.png.
  EXPECT_NE(r.out.find("2 pages (32-bit)"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "pages" / "page_001.png"));
  // A file where the folder should be: nothing can be written.
  Write("blocked", {1});
  // A plain file named "blocked" sits where the output folder should be, so the pages cannot be
  // written and the command exits 6.
  EXPECT_EQ(Cli("textures " + level + " " + (dir / "blocked").string()).status, 6);
}

TEST_F(RelationsCli, PrintsWhatTheWindowListsShow) {
  const std::string level = RealLevel();
  if (level.empty()) GTEST_SKIP() << "no shared levels";
  ruvik::Session s;
  ASSERT_EQ(s.Open(level, RUVIK_CATALOG), 0);
  int checkedItems = 0;
  // Samples every seventh item and skips items that no trigger names; checkedItems later proves
  // that at least one item was actually compared.
  for (int item = 0; item < ruvik::CombinedItemCount(s.level); item += 7) {
    const auto refs = ruvik::ItemReferences(s.relations, item);
    if (refs.empty()) continue;
    const CliRun r = Cli("triggered-by " + level + " " + std::to_string(item) + catalog);
    ASSERT_EQ(r.status, 0) << r.out;
    // Expected output: the item's line from the window's item list, then one line per reference
    // indented by two spaces.
    std::vector<std::string> want{s.itemList[size_t(item)]};
    for (const auto& ref : refs)
      want.push_back("  " +
                     ruvik::TriggeredByText(s.level, s.catalog, s.floorData, s.relations, ref));
    EXPECT_EQ(Lines(r.out), want);
    const json j = json::parse(
        Cli("triggered-by " + level + " " + std::to_string(item) + catalog + " --json").out);
    EXPECT_EQ(j["version"], 1);
    ASSERT_EQ(j["triggered_by"].size(), refs.size());
    // The JSON text of the first reference must equal the first reference line without its
    // two-space indent.
    EXPECT_EQ(j["triggered_by"][0]["text"], want[1].substr(2));
    ++checkedItems;
  }
  EXPECT_GT(checkedItems, 0);

  json all = json::parse(Cli("triggers " + level + catalog + " --json").out);
  EXPECT_EQ(all["triggers"].size(), s.relations.triggers.size());
  json room = json::parse(Cli("triggers " + level + catalog + " --room 3 --json").out);
  // This level must have triggers in room 3, and every sector of each listed trigger must lie in
  // that room.
  ASSERT_FALSE(room["triggers"].empty());
  for (const json& t : room["triggers"]) {
    ASSERT_FALSE(t["sectors"].empty());
    for (const json& sector : t["sectors"]) EXPECT_EQ(sector["room"], 3);
  }

  const json cameras = json::parse(Cli("cameras " + level + catalog + " --json").out);
  EXPECT_EQ(cameras["version"], 1);
  EXPECT_EQ(cameras["cameras"].size(), size_t(s.level.numCameras));
  const CliRun text = Cli("cameras " + level + catalog);
  // Only the first line is compared: it must equal the window's text for the first listed camera.
  EXPECT_EQ(Lines(text.out)[0], ruvik::CameraText(ruvik::ListCameras(s.level, s.relations)[0]));
}

}  // namespace
