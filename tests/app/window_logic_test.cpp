/*
 * Tests the window's helpers that need no window: splitting a hint at its first "|", the
 * recent-files list, the room flag checks, the weather word and button choice, status, caption and
 * open-failure texts, the action table with its tool bar order, and the desktop check. The last
 * two tests start the built program through a shell with every display variable unset, then read
 * its exit status and its merged output.
 */
#include "app/window_logic.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "app/actions.h"
#include "inspector/history.h"

using namespace ruvik;

// A hint with no "|" serves as both parts. With one or more, the short part ends at the first "|"
// and the long part is everything after it, so "a|b|c" gives "a" and "b|c". An empty hint gives
// two empty parts.
TEST(WindowLogic, HintParts) {
  struct Case {
    const char *hint, *shortPart, *longPart;
  } cases[] = {
      {"Open level to inspect", "Open level to inspect", "Open level to inspect"},
      {"Open|Open level to inspect", "Open", "Open level to inspect"},
      {"", "", ""},
      {"a|b|c", "a", "b|c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortHint(c.hint), c.shortPart) << c.hint;
    EXPECT_EQ(LongHint(c.hint), c.longPart) << c.hint;
  }
}

TEST(WindowLogic, RecentFilesPutNewestFirstWithoutDuplicatesAndKeepTheLimit) {
  QStringList recent;
  // Adding f0 to f9 with a limit of 4 keeps only the four newest, newest first. Adding f7 again
  // then moves it to the front instead of listing it twice, and f6 stays last.
  for (int i = 0; i < 10; ++i) recent = AddRecentFile(recent, QString("f%1").arg(i), 4);
  EXPECT_EQ(recent, QStringList({"f9", "f8", "f7", "f6"}));
  recent = AddRecentFile(recent, "f7", 4);
  EXPECT_EQ(recent, QStringList({"f7", "f9", "f8", "f6"}));
}

TEST(WindowLogic, RoomFlagChecksFromTheLowByte) {
  // The four checks come from the low byte only: 0x29 sets the first three and 0x80 only the
  // fourth. 0xFF56 sets none, so the high byte 0xFF adds nothing.
  EXPECT_EQ(RoomFlagChecks(0x29), (std::array<bool, 4>{true, true, true, false}));
  EXPECT_EQ(RoomFlagChecks(0x80), (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(RoomFlagChecks(0xFF56), (std::array<bool, 4>{false, false, false, false}));
}

TEST(WindowLogic, WeatherWordAndChoice) {
  Ttrlevel level;
  // Weather reads trcHeader[2] as the low byte and trcHeader[3] as the high byte, so 2 and then 1
  // give 0x102. WeatherChoice maps the values 0 to 2 to a button and any other value to -1.
  level.trcHeader[2] = 2;
  EXPECT_EQ(Weather(level), 2);
  level.trcHeader[3] = 1;
  EXPECT_EQ(Weather(level), 0x102);
  EXPECT_EQ(WeatherChoice(0), 0);
  EXPECT_EQ(WeatherChoice(1), 1);
  EXPECT_EQ(WeatherChoice(2), 2);
  EXPECT_EQ(WeatherChoice(3), -1);  // leaves the buttons as they are
}

TEST(WindowLogic, SectorStatusAndCaption) {
  EXPECT_EQ(SectorStatus(3, 12), "Column:3 Row:12");
  // The caption ends in "[*]", Qt's placeholder that shows the modified mark while the window is
  // modified.
  EXPECT_EQ(CaptionFor("/a/b.tr2"), "/a/b.tr2[*]");
  // Failure code 1 must name the path and say "no such file". Code 2 only has to name the path.
  EXPECT_TRUE(OpenFailureText("/x/y.tr4", 1).contains("/x/y.tr4"));
  EXPECT_TRUE(OpenFailureText("/x/y.tr4", 1).contains("no such file"));
  EXPECT_TRUE(OpenFailureText("/x/y.tr4", 2).contains("/x/y.tr4"));
}

TEST(WindowLogic, ActionTableHoldsTheMenusAndToolBarOfTheWindow) {
  struct Expected {
    const char *name, *caption, *hint, *shortcut, *tool;
  } expected[] = {
      {"Open1", "&Open", "Open level to inspect", "Ctrl+O", "&Open"},
      {"Exit1", "&Exit", "good bye", "Ctrl+Q", nullptr},
      {"HideStaticMesh1", "Hide &Static Mesh", "Show/Hide ornaments", "F2", "Hi&de Static Mesh"},
      {"HideItems1", "Hide &Items", "Show/Hide items", "F3", "&Hide Items"},
      {"WireframeRoom1", "Wireframe Room", "Show the room in wireframe mode", "F4",
       "&Wireframe Room"},
      {"WireframeObjects1", "Wireframe Objects", "Show ornaments and items in wireframe mode", "F5",
       "W&ireframe Objects"},
      {"HideRoomsGridbox1", "Hide Rooms Gridbox", "", "", "&Show Rooms Gridbox"},
      {"TexturedRoom1", "Textured Room", "", "", "Show &Textured Room"},
      {"About1", "&About...", "Show program version and revision", "F1", nullptr},
  };
  // Each expected action is looked up by name. Empty hint and shortcut strings must match as they
  // are, and a null tool caption means the action has no tool bar button.
  const auto actions = WindowActions();
  for (const Expected& e : expected) {
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [&](const ActionSpec& s) { return QString(s.name) == e.name; });
    ASSERT_NE(it, actions.end()) << e.name;
    EXPECT_STREQ(it->caption, e.caption);
    EXPECT_STREQ(it->hint, e.hint);
    EXPECT_STREQ(it->shortcut, e.shortcut);
    EXPECT_EQ(it->toolCaption == nullptr, e.tool == nullptr) << e.name;
    if (e.tool) {
      EXPECT_STREQ(it->toolCaption, e.tool);
    }
  }
  // The tool bar order: Open, the two wireframes, the two hides, map, textured.
  std::vector<std::pair<int, std::string>> tools;
  // Only actions with a tool caption are collected. Sorting the (toolOrder, name) pairs orders
  // them by toolOrder, and by name when two orders are equal.
  for (const ActionSpec& s : actions)
    if (s.toolCaption) tools.emplace_back(s.toolOrder, s.name);
  std::sort(tools.begin(), tools.end());
  std::vector<std::string> order;
  for (auto& t : tools) order.push_back(t.second);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Open1", "WireframeRoom1", "WireframeObjects1", "HideItems1",
                                      "HideStaticMesh1", "HideRoomsGridbox1", "TexturedRoom1"}));
}

TEST(WindowLogic, ADesktopIsNeededOnlyByPlatformsThatShowWindows) {
  struct Case {
    const char *platform, *display, *wayland;
    bool has;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},    {"", "", "", false},
      {nullptr, ":0", nullptr, true},        {nullptr, nullptr, "wayland-0", true},
      {"xcb", nullptr, "wayland-0", false},  {"xcb", ":1", nullptr, true},
      {"wayland", ":0", nullptr, false},     {"wayland-egl", nullptr, "w", true},
      {"offscreen", nullptr, nullptr, true}, {"minimal", "", "", true},
  };
  // With no platform set, a non-empty DISPLAY or WAYLAND_DISPLAY counts as a desktop. When a
  // platform is named, "xcb" needs DISPLAY and "wayland" or "wayland-egl" needs WAYLAND_DISPLAY.
  // "offscreen" and "minimal" need neither.
  for (const Case& c : cases) {
    EXPECT_EQ(HasDesktop(c.platform, c.display, c.wayland), c.has)
        << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
  }
}

namespace {
struct ProgramRun {
  int status = -1;
  std::string out;
};
// The output is read in 1024-byte chunks until fread returns 0, with stderr folded into it by
// "2>&1". The status stays -1 when popen fails or when the program does not exit normally.
ProgramRun RunWindowProgram(const std::string& args) {
  // No display of any kind: DISPLAY, WAYLAND_DISPLAY and the platform unset.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(RUVIK_APP_FOLDER) + "/ruvikinspect " + args + " 2>&1";
  ProgramRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}
}  // namespace

TEST(WindowProgram, WithoutADisplayItSaysWhatItNeedsInOneLine) {
  const ProgramRun r = RunWindowProgram("level.tr4");
  // With no display, opening a level ends with status 1 and prints nothing but the no-desktop
  // message on one line.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kNoDesktopMessage) + "\n");
}

TEST(WindowProgram, VersionAndHelpNeedNoDisplay) {
  // Both "--version" and "--help" finish with status 0 even though no display is set.
  ProgramRun r = RunWindowProgram("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "RuvikInspect " RUVIK_VERSION "\n");
  r = RunWindowProgram("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("[LEVEL]"), std::string::npos) << r.out;
}
