// The headless tool as scripts use it: exit codes, texts and JSON.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"
#include "tests/tools/cli_run.h"

namespace {

// Fixture giving each test an empty folder named by process id. It is created in SetUp and removed
// in TearDown. Write stores bytes there and returns the full path.
class CliTest : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ruvik-cli-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const fixture::Bytes& bytes) {
    const auto path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
};

// The version line must be exact, with nothing else printed.
TEST_F(CliTest, VersionFlag) {
  const CliRun r = Cli("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ruvikinspect-cli " RUVIK_VERSION "\n");
}

// Exit codes of info: 1 when the file cannot be opened, 2 for an unrecognised signature, 3 when no
// layout fits.
TEST_F(CliTest, InfoExitCodes) {
  const std::string level = Write("a.tr4", fixture::MakeLevel(6));
  CliRun r = Cli("info " + level);
  EXPECT_EQ(r.status, 0) << r.out;
  // Fixture code 6 is reported as generation 6, TR4. Room 1 lies at x 1024, z 2048.
  EXPECT_NE(r.out.find("generation: 6 (TR4)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("room 1: x 1024 z 2048"), std::string::npos) << r.out;

  r = Cli("info " + (dir / "missing.tr2").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no such file"), std::string::npos);

  // An eight-byte file whose first four bytes spell RIFF.
  r = Cli("info " + Write("x.tr2", fixture::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("unrecognised signature 0x46464952"), std::string::npos) << r.out;

  // With this fixture option, the first-game file fits no known layout and gives exit 3.
  fixture::Options junk;
  junk.junkAfterRoomCount = 64;
  r = Cli("info " + Write("bad.phd", fixture::MakeLevel(1, junk)));
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("no known first-game layout"), std::string::npos) << r.out;
}

// A "ZLIB" container whose stream goes on past any level's size (256 MiB of
// zeros and one more byte, in a file of a few hundred kilobytes).
TEST_F(CliTest, OversizedContainerIsADamagedFile) {
  // The stream's length is 268,435,457 bytes, one past 256 MiB. It must be refused as damaged
  // (exit 3), not inflated.
  const std::string level =
      Write("big.phd", fixture::MakeZeroContainer(0xFFFFFFF0u, (uint64_t(256) << 20) + 1));
  const CliRun r = Cli("info " + level);
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("container inflates to more than 256 MiB"), std::string::npos) << r.out;
}

// info --json: fixture code 7 has 2 items and 2 rooms, and room 1 holds 7 vertices.
TEST_F(CliTest, InfoJsonAndSave) {
  const std::string level = Write("a.trc", fixture::MakeLevel(7));
  CliRun r = Cli("info --json " + level);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["code"], 7);
  EXPECT_EQ(j["game"], "TRC");
  EXPECT_EQ(j["sections"]["items"], 2);
  ASSERT_EQ(j["rooms"].size(), 2u);
  EXPECT_EQ(j["rooms"][1]["vertices"], 7);

  const std::string in = Write("b.tr2", fixture::MakeLevel(3));
  const std::string out = (dir / "c.tr2").string();
  // Saving an unedited level must give a file of the same size.
  r = Cli("save " + in + " " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(std::filesystem::file_size(out), std::filesystem::file_size(in));
  // A command's --help exits 0; an unknown command exits with some nonzero code.
  EXPECT_EQ(Cli("info --help").status, 0);
  EXPECT_NE(Cli("bogus").status, 0);
}

TEST_F(CliTest, InspectorCommands) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  CliRun r = Cli("rooms " + level);
  ASSERT_EQ(r.status, 0) << r.out;
  // In the rooms listing, room 1 is 3 sectors wide and 2 long.
  EXPECT_NE(r.out.find("Room #1\n  Width & Long:3 , 2"), std::string::npos) << r.out;
  r = Cli("items " + level);
  EXPECT_NE(r.out.find(".-1\troom 1"), std::string::npos) << r.out;
  // Floor data for room 0 at a sector inside it.
  r = Cli("floordata " + level + " 0 1 2");
  EXPECT_NE(r.out.find("FD Index:"), std::string::npos) << r.out;
  // A sector outside the room is a wrong argument, however far outside.
  for (const char* sector : {" 0 9 9", " 0 4 1", " 0 1 3", " 0 -1 1", " 0 -2147483648 1"}) {
    r = Cli("floordata " + level + sector);
    EXPECT_EQ(r.status, 5) << sector << r.out;
    EXPECT_NE(r.out.find("outside room 0"), std::string::npos) << r.out;
  }
  // ANY ANY matches everything and exits 0; an unknown command name must fail.
  r = Cli("find-command " + level + " ANY ANY");
  EXPECT_EQ(r.status, 0);
  r = Cli("find-command " + level + " NOPE ANY");
  EXPECT_NE(r.status, 0);
  // A catalog value that does not convert is an error, not an empty listing.
  const std::string bad = R"(<c><game n="TR2"><moveables><o id="x1"/></moveables></game></c>)";
  const std::string catalog = Write("bad.xml", fixture::Bytes(bad.begin(), bad.end()));
  r = Cli("items --catalog " + catalog + " " + level);
  EXPECT_EQ(r.status, 7);
  EXPECT_NE(r.out.find(catalog + ", line 1: the value \"x1\" of attribute ID is not a number"),
            std::string::npos)
      << r.out;
  // A missing catalog file is also exit 7.
  r = Cli("items --catalog " + (dir / "none.xml").string() + " " + level);
  EXPECT_EQ(r.status, 7);
  EXPECT_NE(r.out.find("none.xml: no such file"), std::string::npos) << r.out;
}

TEST_F(CliTest, PlainMessagesForPlainMistakes) {
  struct Case {
    std::string path;
    int status;
    const char* words;
  };
  // A folder with a level's extension must be refused as a folder, with exit 1.
  const std::string folder = (dir / "folder.tr2").string();
  std::filesystem::create_directory(folder);
  const std::string pipe = (dir / "pipe.tr2").string();
  // A FIFO would block the open; it must be refused at once as not a regular file.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Exit 1 when the path cannot be read as a file, and 2 when the file is there but too short:
  // empty, or only 2 bytes.
  const Case cases[] = {
      {folder, 1, "it is a folder, not a level file"},
      {pipe, 1, "not a regular file"},  // refused, not waited on
      {(dir / "missing.tr2").string(), 1, "no such file"},
      {Write("empty.tr2", {}), 2, "the file is empty"},
      {Write("short.tr2", {0x2D, 0}), 2, "only 2 bytes long"},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli("info " + c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_NE(r.out.find(c.words), std::string::npos) << r.out;
  }
  // Root can read a file without permissions, so the denied-read case is run only for other users.
  if (::getuid() != 0) {  // root reads any file
    const std::string locked = Write("locked.tr2", fixture::MakeLevel(3));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const CliRun r = Cli("info " + locked);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Permission denied"), std::string::npos) << r.out;
  }
}

TEST_F(CliTest, DamagedLevelsAreReportedWithTheirOwnExitCode) {
  // A second-game level cut inside its floor data.
  fixture::Bytes cut = fixture::MakeLevel(3);
  // Cutting 9000 bytes leaves a file whose stated sizes exceed what it holds, so info gives exit 4
  // and a damage report.
  cut.resize(cut.size() - 9000);
  const std::string level = Write("cut.tr2", cut);
  CliRun r = Cli("info " + level);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.out.find("The level file is incomplete or damaged:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rooms: "), std::string::npos) << r.out;

  // Standard error is dropped so that only the JSON is parsed.
  r = Cli("info --json " + level + " 2>/dev/null");
  EXPECT_EQ(r.status, 4);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j["damage"]["damaged"]);
  ASSERT_FALSE(j["damage"]["entries"].empty());
  EXPECT_EQ(j["damage"]["entries"][0]["kind"], "cut");
  // For a cut, the held size must be below the stated size.
  EXPECT_EQ(
      j["damage"]["entries"][0]["held"].get<int>() < j["damage"]["entries"][0]["stated"].get<int>(),
      true);

  // Random bytes after a fourth-game signature: chunks that state gigabytes
  // are refused before anything is inflated.
  fixture::Bytes random = {0x54, 0x52, 0x34, 0x00};
  // A linear congruential generator with a fixed seed gives the same 4000 bytes on every run. Each
  // byte is the top 8 bits of the 32-bit state.
  uint32_t x = 99;
  for (int i = 0; i < 4000; ++i)
    random.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24));
  r = Cli("info " + Write("random.tr4", random));
  // The stated chunk sizes are refused with exit 3 before any inflating.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("compressed chunks state"), std::string::npos) << r.out;

  // Save writes nothing without --force.
  const std::string out = (dir / "out.tr2").string();
  // Without --force, a damaged level is not saved: exit 4 and no file.
  r = Cli("save " + level + " " + out);
  EXPECT_EQ(r.status, 4);
  EXPECT_FALSE(std::filesystem::exists(out));
  // With --force, the file is written, but the exit code still reports the damage.
  r = Cli("save --force " + level + " " + out);
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(std::filesystem::exists(out));
  // What was saved is a whole level: it loads without a report.
  EXPECT_EQ(Cli("info " + out).status, 0);
}

// Exit codes: 0 for help, 5 for bad arguments, 6 when the output cannot be written.
TEST_F(CliTest, ExitCodesOfArgumentsOutputAndCatalog) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  CliRun r = Cli("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Exit codes: 0 success"), std::string::npos) << r.out;
  r = Cli("save --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit codes:"), std::string::npos) << r.out;
  EXPECT_EQ(Cli("bogus").status, 5);
  EXPECT_EQ(Cli("info").status, 5);
  EXPECT_EQ(Cli("floordata " + level).status, 5);
  // The fixture level has 2 rooms, so room 7 is a bad argument.
  EXPECT_EQ(Cli("floordata " + level + " 7 1 1").status, 5);
  EXPECT_EQ(Cli("demo " + level + " --code 9").status, 5);
  // The output's folder does not exist, so the save fails with exit 6.
  EXPECT_EQ(Cli("save " + level + " " + (dir / "no" / "such" / "folder.tr2").string()).status, 6);

  // No catalog beside the program: the objects are named by their ids, with one warning.
  const auto lonely = dir / "ruvikinspect-cli";
  std::filesystem::copy_file(RUVIK_CLI, lonely);
  r = Cli("items " + level, "", lonely.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Moveable Id#10.-0\troom 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no catalog found"), std::string::npos) << r.out;
}

// Each bad render argument gives exit 5 and its own message: a missing room, a malformed or
// one-part size, no --out, or --all-rooms together with --room.
TEST_F(CliTest, RenderUsageErrors) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  const std::string png = (dir / "r.png").string();
  struct Case {
    std::string args, text;
  };
  for (const Case& c :
       {Case{"--room 9 --out " + png, "no room 9 (the level has 2 rooms)"},
        Case{"--room 0 --out " + png + " --size 0x5", "--size takes"},
        Case{"--room 0 --out " + png + " --size 640", "--size takes"},
        Case{"--room 0", "needs --out"},
        Case{"--room 0 --out " + png + " --all-rooms " + dir.string(), "needs --out"}}) {
    const CliRun r = Cli("render " + level + " " + c.args);
    EXPECT_EQ(r.status, 5) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
  // None of the refused runs may leave a picture behind.
  EXPECT_FALSE(std::filesystem::exists(png));
  // A missing level gives exit 1, as with info.
  EXPECT_EQ(Cli("render " + (dir / "missing.tr2").string() + " --room 0 --out " + png).status, 1);
}

// The system OpenGL driver leaves blocks the leak checker cannot name (as in
// the OpenGL test binaries); commands that draw run without leak checking.
constexpr const char* kDrawing = "env ASAN_OPTIONS=detect_leaks=0 ";

// Without any display the command draws through EGL's surfaceless platform;
// where that is missing too it ends with a message and its own exit code:
// never a crash.
TEST_F(CliTest, RenderWithoutDisplay) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  const std::string png = (dir / "r.png").string();
  // Clears every display variable, so the tool has to find a surface without one.
  const std::string noDisplay =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 ";
  CliRun r = Cli("render " + level + " --room 0 --out " + png, noDisplay);
  // Exit 0 where surfaceless EGL works, and 8 where it does not. Both pass; only with 0 must a
  // picture exist.
  ASSERT_TRUE(r.status == 0 || r.status == 8) << r.out;
  if (r.status == 0) {
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_NE(r.out.find("rendered 1 of 1 rooms"), std::string::npos) << r.out;
  }
  // No EGL vendor either (the dispatch library finds none): exit 8 with why.
  std::filesystem::remove(png);
  // A vendor list pointing at a file that does not exist leaves no EGL vendor, so exit 8 is
  // expected every time.
  r = Cli("render " + level + " --room 0 --out " + png,
          noDisplay + "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json ");
  EXPECT_EQ(r.status, 8) << r.out;
  EXPECT_NE(r.out.find("no OpenGL 3.3 context"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(CliTest, RenderWritesPicturesOfRooms) {
  const std::string level = Write("a.tr4", fixture::MakeLevel(6));
  const std::string png = (dir / "room.png").string();
  // The PNG must have exactly the requested size, 320 by 200.
  CliRun r = Cli("render " + level + " --room 1 --out " + png + " --size 320x200", kDrawing);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("rendered 1 of 1 rooms"), std::string::npos) << r.out;
  std::ifstream in(png, std::ios::binary);
  char head[24] = {};
  in.read(head, sizeof head);
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  // Width and height, big-endian, in the header chunk.
  auto be = [&](int at) {
    return (uint8_t(head[at]) << 24) | (uint8_t(head[at + 1]) << 16) |
           (uint8_t(head[at + 2]) << 8) | uint8_t(head[at + 3]);
  };
  EXPECT_EQ(be(16), 320);
  EXPECT_EQ(be(20), 200);

  const auto all = dir / "all";
  // --all-rooms writes one picture per room, named room_ with a three-digit index.
  r = Cli("render " + level + " --all-rooms " + all.string() + " --wireframe-room --hide-items",
          kDrawing);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("rendered 2 of 2 rooms"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(all / "room_000.png"));
  EXPECT_TRUE(std::filesystem::exists(all / "room_001.png"));
}

// Each misuse of --whole-level or --camera gives exit 5 with its message: a camera needs exactly
// five numbers and no NaN, and --camera and --flipped go only with --whole-level.
TEST_F(CliTest, RenderWholeLevelUsageErrors) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  const std::string png = (dir / "w.png").string();
  struct Case {
    std::string args, text;
  } cases[] = {
      {"--whole-level", "--whole-level needs --out"},
      {"--whole-level --room 0 --out " + png, "--whole-level needs --out"},
      {"--whole-level --out " + png + " --camera 1,2,3", "--camera takes X,Y,Z,YAW,PITCH"},
      {"--whole-level --out " + png + " --camera 1,2,3,4,5,6", "--camera takes"},
      {"--whole-level --out " + png + " --camera 1,2,3,4,nan", "--camera takes"},
      {"--room 0 --out " + png + " --camera 1,2,3,4,5", "with --whole-level"},
      {"--room 0 --out " + png + " --flipped", "--flipped and --flip-group go with --whole-level"},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli("render " + level + " " + c.args);
    EXPECT_EQ(r.status, 5) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(png));
}

// Pixels of a picture that are not the view's background, and their box.
int Drawn(const QImage& picture, QRect* box = nullptr) {
  int n = 0;
  QRect b;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xFFFFFF) != 0x008080) {
        ++n;
        // Uniting a null QRect with a pixel gives that pixel, so the first hit starts the box.
        b |= QRect(x, y, 1, 1);
      }
  if (box) *box = b;
  return n;
}

TEST_F(CliTest, RenderWholeLevelFromACameraAndFlipped) {
  // Drawing the whole level needs an X display; without one the test skips.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
  // Room 0 of the fixture has room 1 as its alternate.
  const std::string level = Write("a.tr4", fixture::MakeLevel(6));
  const std::string png = (dir / "w.png").string();
  // Room 0 and its alternate take turns, so both the plain and the flipped view count one room.
  CliRun r = Cli("render " + level + " --whole-level --out " + png + " --size 160x120", kDrawing);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("rendered the whole level: 1 rooms"), std::string::npos) << r.out;
  r = Cli("render " + level + " --whole-level --flipped --out " + png + " --size 160x120",
          kDrawing);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("rendered the whole level (flipped): 1 rooms"), std::string::npos) << r.out;
  // A camera far away looking off the level draws only the background.
  r = Cli("render " + level + " --whole-level --camera 0,-100000,0,0,89 --out " + png +
              " --size 160x120",
          kDrawing);
  ASSERT_EQ(r.status, 0) << r.out;
  const QImage picture(QString::fromStdString(png));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(160, 120));
  EXPECT_EQ(Drawn(picture), 0);
}

// Every shared level; exit 4 is accepted because a damaged level still renders.
TEST_F(CliTest, RenderWholeLevelOverviewOfEverySharedLevelIsNotBlank) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
  const std::vector<std::string> levels = AllRealLevels();
  if (levels.empty()) GTEST_SKIP() << "no shared levels";
  for (const std::string& level : levels) {
    const std::string png = (dir / "overview.png").string();
    // An old picture is removed first, so a failed run cannot pass on a stale file.
    std::filesystem::remove(png);
    const CliRun r =
        Cli("render \"" + level + "\" --whole-level --out " + png + " --size 320x180", kDrawing);
    ASSERT_TRUE(r.status == 0 || r.status == 4) << level << "\n" << r.out;
    EXPECT_NE(r.out.find("rendered the whole level"), std::string::npos) << r.out;
    const QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull()) << level;
    // The overview takes in the level: a good part of the picture is drawn.
    // (Object files in level layout have no room faces to draw.)
    const size_t rooms = r.out.find(" rooms, ");
    ASSERT_NE(rooms, std::string::npos) << r.out;
    const int faces = std::atoi(r.out.c_str() + rooms + 8);
    if (faces > 0) {
      QRect box;
      // More than a fiftieth of the pixels must be drawn: over 1152 of 320 by 180.
      EXPECT_GT(Drawn(picture, &box), picture.width() * picture.height() / 50) << level;
      // Framed: the level fills most of the picture's width or height, and
      // stays inside it.
      EXPECT_TRUE(box.width() > picture.width() / 2 || box.height() > picture.height() / 2)
          << level << " " << box.width() << "x" << box.height();
      // The box must not touch the left or right edge, so nothing is cut off.
      EXPECT_GT(box.left(), 0) << level;
      EXPECT_LT(box.right(), picture.width() - 1) << level;
    } else {
      // A level with no faces must draw nothing.
      EXPECT_EQ(Drawn(picture), 0) << level;
    }
  }
}

// A catalog that names only item 0's object id, with a kind.
TEST_F(CliTest, ItemsShowTheCatalogKind) {
  const std::string level = Write("a.tr2", fixture::MakeLevel(3));
  const std::string xml = "<c><game n=\"TR2\"><moveables><o id=\"" +
                          std::to_string(fixture::ItemObjectId(0)) +
                          "\" name=\"Guard\" kind=\"enemy\"/></moveables></game></c>";
  const std::string catalog = Write("kinds.xml", fixture::Bytes(xml.begin(), xml.end()));
  const CliRun r = Cli("items --catalog " + catalog + " " + level);
  ASSERT_EQ(r.status, 0) << r.out;
  // Item 1's object id has no entry: its name is the fallback, its kind unknown.
  // The position and angle columns follow.
  EXPECT_NE(r.out.find("Guard.-0\troom 0\tkind enemy\tat "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Moveable Id#" + std::to_string(fixture::ItemObjectId(1)) +
                       ".-1\troom 1\tkind unknown\tat "),
            std::string::npos)
      << r.out;
}

// Exports one room and the whole level for five fixture codes, checking the counts and running
// each file through the glTF validator script.
TEST_F(CliTest, ExportWritesGltfThatPassesTheValidator) {
  const std::string validator = std::string(RUVIK_SOURCE_DIR) + "/scripts/validate-gltf.js";
  for (const int code : {1, 3, 5, 6, 7}) {
    SCOPED_TRACE(code);
    // The file name carries the game's own extension, with an "e" in front.
    const std::string level = Write("e" + fixture::FileName(code), fixture::MakeLevel(code));
    const std::string out = (dir / "room.glb").string();
    // The faces the level holds, as info tells them.
    CliRun r = Cli("info --json " + level, "", RUVIK_CLI);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto rooms = nlohmann::json::parse(r.out)["rooms"];
    // Sums over both rooms, to compare with the whole-level export.
    const int rects = rooms[0]["rectangles"].get<int>() + rooms[1]["rectangles"].get<int>();
    const int tris = rooms[0]["triangles"].get<int>() + rooms[1]["triangles"].get<int>();
    r = Cli("export " + level + " " + out + " --room 1 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    // The JSON may follow other text, so parsing starts at the first '{'.
    const size_t brace = r.out.find('{');
    ASSERT_NE(brace, std::string::npos) << r.out;
    const auto j = nlohmann::json::parse(r.out.substr(brace));
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["room"], 1);
    EXPECT_EQ(j["rooms"], 1);
    EXPECT_EQ(j["rectangles"], rooms[1]["rectangles"]);
    EXPECT_EQ(j["triangles"], rooms[1]["triangles"]);
    // The fixture gives each room one static.
    EXPECT_EQ(j["statics"], 1);
    std::ifstream in(out, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A binary glTF starts with the magic "glTF".
    EXPECT_EQ(std::string(magic, 4), "glTF");
    // The validator runs under node, with the exported file as its argument.
    r = Cli(out, "", "node " + validator);
    EXPECT_EQ(r.status, 0) << r.out;

    // The whole level without items or statics must count exactly the summed faces and zero of
    // each.
    r = Cli("export " + level + " " + out + " --whole-level --no-items --no-statics");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("exported 2 rooms: " + std::to_string(rects) + " rectangles, " +
                         std::to_string(tris) + " triangles"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" 0 statics, 0 items"), std::string::npos) << r.out;
    r = Cli(out, "", "node " + validator);
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

TEST_F(CliTest, ExportUsageAndOutputErrors) {
  const std::string level = Write("x.tr2", fixture::MakeLevel(3));
  const std::string out = (dir / "x.glb").string();
  CliRun r = Cli("export --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--whole-level"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit codes"), std::string::npos) << r.out;
  // Room 2 of a 2-room level is out of range, as is -1; both give exit 5 and name the room.
  r = Cli("export " + level + " " + out + " --room 2");
  EXPECT_EQ(r.status, 5) << r.out;
  EXPECT_NE(r.out.find("no room 2 (the level has 2 rooms)"), std::string::npos) << r.out;
  r = Cli("export " + level + " " + out + " --room -1");
  EXPECT_EQ(r.status, 5) << r.out;
  EXPECT_NE(r.out.find("no room -1"), std::string::npos) << r.out;
  // --room together with --whole-level is a usage error.
  EXPECT_EQ(Cli("export " + level + " " + out + " --room 1 --whole-level").status, 5);
  EXPECT_EQ(Cli("export " + level).status, 5);
  // No refused run may leave the output file.
  EXPECT_FALSE(std::filesystem::exists(out));
  // A missing level gives exit 1, and an output folder that does not exist gives 6.
  EXPECT_EQ(Cli("export " + (dir / "none.tr2").string() + " " + out).status, 1);
  r = Cli("export " + level + " " + (dir / "no" / "such" / "x.glb").string());
  EXPECT_EQ(r.status, 6) << r.out;
  // Room 0 by default.
  r = Cli("export " + level + " " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("exported 1 room:"), std::string::npos) << r.out;
}

}  // namespace
