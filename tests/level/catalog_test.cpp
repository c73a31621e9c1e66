/*
 * Tests LoadCatalog, which fills a fixed-size ObjectCatalog from an XML file for one generation
 * code. The XML is written into a temporary directory first. Each load first resets every entry to
 * its default, "Moveable Id#N" with an empty kind, slot and adjustments. It then reads only the
 * first game section whose name matches that code exactly. Problems come back in one of two ways:
 * as a CatalogStatus warning (missing, oversized or malformed files) or as a thrown CatalogError
 * (bad numbers). AssignMoveableSlots runs after a load and links entries to a level's moveables.
 * The shipped catalog is compared against the per-game tables and against the script that
 * generates it.
 */
#include "level/catalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "level/trlevel.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// dir is declared before path, so it is built first and path's initializer can use dir.path.
struct CatalogFile {
  TempDir dir;
  std::string path = dir.path + "/trcatalog.xml";
  explicit CatalogFile(const std::string& xml) { WriteFile(path, Bytes(xml.begin(), xml.end())); }
};

// The cases covered here: upper-case attribute names, the name "none", ids 600 and -1 and a
// missing id, an element with a separate end tag, unknown attributes, a second TR4 section, and a
// lower-case game name.
const char kTwoGames[] = R"xml(<?xml version="1.0"?>
<catalog>
  <game name="TR2">
    <moveables>
      <object id="0" name="Lara (TR2)"/>
      <object id="15" name="Tiger"/>
    </moveables>
  </game>
  <game name="TR4">
    <moveables>
      <object ID="0" NAME="Lara"/>
      <object id="12" name="none" ai="3"/>
      <object id="30" name="Skeleton" y_adjust="1.5" Rx_Adjust="-2.25" use_body_from="31"/>
      <object id="35" name="Sentry gun" id2="36" kind="trap"/>
      <object id="599" name="Last"/>
      <object id="600" name="Too far"/>
      <object id="-1" name="Negative"/>
      <object name="No id"/>
      <object id="40" name="Start and end tag"></object>
      <object id="41" name="Unknown attributes" colour="red" KIND="enemy"/>
    </moveables>
  </game>
  <game name="TR4">
    <moveables>
      <object id="50" name="Second TR4 section"/>
    </moveables>
  </game>
  <game name="tr3">
    <moveables>
      <object id="1" name="lower-case game"/>
    </moveables>
  </game>
</catalog>
)xml";

TEST(Catalog, ReadsTheFirstSectionOfTheLevelsGameOnly) {
  CatalogFile f(kTwoGames);
  ObjectCatalog c{};
  const CatalogStatus s = LoadCatalog(c, f.path, kTR4);
  EXPECT_TRUE(s.found);
  EXPECT_EQ(s.warning, "");
  // The entry written with ID and NAME is read, so attribute names match without regard to case.
  EXPECT_EQ(c[0].name, "Lara");
  EXPECT_EQ(c[15].name, "Moveable Id#15");  // TR2 entries are not read
  EXPECT_EQ(c[12].name, "Moveable Id#12");  // "none" keeps the default
  EXPECT_EQ(c[12].ai, 3);
  EXPECT_FLOAT_EQ(c[30].yAdjust, 1.5f);
  EXPECT_FLOAT_EQ(c[30].rxAdjust, -2.25f);
  EXPECT_EQ(c[30].useBodyFrom, 31);
  EXPECT_EQ(c[35].id2, 36);
  // Id 599 is stored while 600 is not, and CatalogKind returns an empty kind for 600.
  EXPECT_EQ(c[599].name, "Last");
  EXPECT_EQ(c[40].name, "Moveable Id#40");  // not an empty-element tag
  EXPECT_EQ(c[41].name, "Unknown attributes");
  EXPECT_EQ(c[50].name, "Moveable Id#50");  // a second TR4 section is never reached
  // LoadCatalog itself sets no slot; slots come only from AssignMoveableSlots.
  for (const auto& e : c) EXPECT_EQ(e.moveableSlot, -1);
  EXPECT_EQ(c[41].kind, "enemy");  // attribute names in any case
  // CatalogKind gives an empty string both for an entry without a kind and for ids outside the
  // catalog, whether above it or negative.
  EXPECT_EQ(CatalogKind(c, 35), "trap");
  EXPECT_EQ(CatalogKind(c, 0), "");
  EXPECT_EQ(CatalogKind(c, 600), "");
  EXPECT_EQ(CatalogKind(c, -1), "");
}

TEST(Catalog, KindIsResetBeforeALoad) {
  CatalogFile f(kTwoGames);
  ObjectCatalog c{};
  LoadCatalog(c, f.path, kTR4);
  ASSERT_EQ(c[41].kind, "enemy");
  // The TR2 section sets no kind, so any kind left after this load would have survived from the
  // TR4 load.
  LoadCatalog(c, f.path, kTR2);
  EXPECT_EQ(c[41].kind, "");
  EXPECT_EQ(c[35].kind, "");
}

TEST(Catalog, GenerationCodesShareSections) {
  CatalogFile f(kTwoGames);
  ObjectCatalog c{};
  // kTR2Trg reads the section named TR2, as CatalogGameName maps kTR1Addon to TR1.
  LoadCatalog(c, f.path, kTR2Trg);
  EXPECT_EQ(c[15].name, "Tiger");
  EXPECT_EQ(c[0].name, "Lara (TR2)");
  LoadCatalog(c, f.path, kTR3);  // "tr3" is not "TR3"
  EXPECT_EQ(c[1].name, "Moveable Id#1");
  EXPECT_EQ(c[15].name, "Moveable Id#15");  // reset before every load
  EXPECT_STREQ(CatalogGameName(kTR1Addon), "TR1");
  EXPECT_STREQ(CatalogGameName(kTRC), "TRC");
}

TEST(Catalog, EveryFieldIsResetBeforeALoad) {
  CatalogFile f(kTwoGames);
  ObjectCatalog c{};
  LoadCatalog(c, f.path, kTR4);
  // The slot is set by hand so the next load has to reset a field that no XML attribute sets.
  c[30].moveableSlot = 4;
  LoadCatalog(c, f.path, kTR2);
  EXPECT_FLOAT_EQ(c[30].yAdjust, 0.0f);
  EXPECT_FLOAT_EQ(c[30].rxAdjust, 0.0f);
  EXPECT_EQ(c[12].ai, 0);
  EXPECT_EQ(c[30].moveableSlot, -1);
  EXPECT_EQ(c[30].useBodyFrom, -1);
}

TEST(Catalog, MissingFileGivesTheResetNamesAndOneWarning) {
  ObjectCatalog c{};
  // The name set by hand must not survive a failed load: the reset happens before the file is
  // opened.
  c[3].name = "kept";
  const CatalogStatus s = LoadCatalog(c, "/nonexistent/trcatalog.xml", kTR4);
  EXPECT_FALSE(s.found);
  EXPECT_NE(s.warning.find("/nonexistent/trcatalog.xml"), std::string::npos) << s.warning;
  EXPECT_EQ(c[3].name, "Moveable Id#3");
  EXPECT_EQ(c[599].name, "Moveable Id#599");
}

TEST(Catalog, AFileLargerThanAnyCatalogIsRefusedUnread) {
  // A sparse file: 16 MiB of the catalog's own start, then one byte more.
  for (const uint64_t size : {kMaxCatalogBytes, kMaxCatalogBytes + 1, uint64_t(3) << 30}) {
    SCOPED_TRACE(size);
    CatalogFile f(kTwoGames);
    // resize_file pads with zero bytes after the XML, so exactly kMaxCatalogBytes is still parsed.
    // One byte more is refused before reading, and found stays true.
    std::filesystem::resize_file(f.path, size);
    ObjectCatalog c{};
    const CatalogStatus s = LoadCatalog(c, f.path, kTR2);
    EXPECT_TRUE(s.found);
    const bool refused = s.warning.find("larger than 16 MiB") != std::string::npos;
    EXPECT_EQ(refused, size > kMaxCatalogBytes) << s.warning;
    EXPECT_EQ(c[0].name, refused ? "Moveable Id#0" : "Lara (TR2)");
  }
}

TEST(Catalog, AFolderOrAPipeGivesTheResetNamesAndOneWarning) {
  TempDir dir;
  const std::string pipe = dir.path + "/pipe.xml";
  // A FIFO with no writer is the case the loader must not block on.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {dir.path, pipe}) {
    SCOPED_TRACE(path);
    ObjectCatalog c{};
    c[3].name = "kept";
    const CatalogStatus s = LoadCatalog(c, path, kTR4);  // neither throws nor waits
    EXPECT_NE(s.warning.find(path), std::string::npos) << s.warning;
    EXPECT_EQ(c[3].name, "Moveable Id#3");
  }
}

TEST(Catalog, BadNumbersEndTheLoadNamingFileLineAttributeAndValue) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(id="12x")", "is not a number"},
      {R"(id="")", "is not a number"},
      {R"(y_adjust="1,5")", "is not a number"},
      {R"(ai="seven")", "is not a number"},
      {R"(id2="99999999999")", "is out of range"},
      {R"(id="-2147483649")", "is out of range"},
      {R"(use_body_from="4294967296")", "is out of range"},
      {R"(x_adjust="1e999")", "is out of range"},
  };
  for (const auto& [bad, problem] : cases) {
    SCOPED_TRACE(bad);
    // The faulty entry stands on line 3, after an entry that is kept.
    CatalogFile f(
        std::string("<c><game n=\"TR1\"><moveables>\n<o id=\"3\" name=\"Before\"/>\n<o ") + bad +
        R"( name="X"/><o id="5" name="After"/></moveables></game></c>)");
    ObjectCatalog c{};
    try {
      LoadCatalog(c, f.path, kTR1);
      FAIL() << "no error";
    } catch (const CatalogError& e) {
      const std::string what = e.what();
      // The attribute name is the text before '=', upper-cased to match the message.
      std::string attribute = std::string(bad).substr(0, std::string(bad).find('='));
      for (auto& ch : attribute) ch = static_cast<char>(std::toupper(ch));
      EXPECT_EQ(what.rfind(f.path + ", line 3: ", 0), 0u) << what;
      EXPECT_NE(what.find("attribute " + attribute + " " + problem), std::string::npos) << what;
    }
    EXPECT_EQ(c[3].name, "Before");
    EXPECT_EQ(c[5].name, "Moveable Id#5");
  }
}

TEST(Catalog, NumbersIgnoreTheLocale) {
  // setlocale's returned string can be overwritten by the next call, so it is copied before the
  // locale is changed.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // Under de_DE the C decimal separator is a comma, so a parser that follows the locale would
  // misread 1.5. When that locale is absent, the test runs under the current one.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  CatalogFile f(
      R"(<c><game n="TR1"><moveables><o id="3" y_adjust="1.5" x_adjust="0x10"/></moveables></game></c>)");
  ObjectCatalog c{};
  bool threw = false;
  try {
    LoadCatalog(c, f.path, kTR1);
  } catch (const CatalogError&) {
    threw = true;  // "0x10" is no decimal number
  }
  // The locale is restored before any expectation, so a failure cannot leave it changed for later
  // tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(threw);
  CatalogFile g(
      R"(<c><game n="TR1"><moveables><o id="0x1F" y_adjust="1.5"/></moveables></game></c>)");
  if (german) std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // The test expects id "0x1F" to place its entry at index 31, even though x_adjust="0x10" above
  // is refused.
  LoadCatalog(c, g.path, kTR1);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(c[31].yAdjust, 1.5f);
}

TEST(Catalog, MalformedDocumentKeepsWhatWasReadInEveryCase) {
  // Far from the start, and in a small file on the same line as the entries
  // before it: every entry before the fault is kept, and libxml2's message
  // comes with the file and its line.
  for (const std::string& gap : {std::string(20000, ' '), std::string(), std::string("\n\n")}) {
    CatalogFile f(R"(<c><game n="TR1"><moveables><o id="3" name="Read"/><o id="4" name="Also"/>)" +
                  gap + R"(<o id=5 name="Broken"/></moveables></game></c>)");
    ObjectCatalog c{};
    const CatalogStatus s = LoadCatalog(c, f.path, kTR1);
    EXPECT_TRUE(s.found);
    const std::string line = gap == "\n\n" ? "3" : "1";
    EXPECT_EQ(s.warning.rfind(f.path + ", line " + line + ": ", 0), 0u) << s.warning;
    // The 12 extra characters go beyond the ", line N: " prefix, so some parser text must follow
    // it.
    EXPECT_GT(s.warning.size(), f.path.size() + 12) << s.warning;  // libxml2's own words follow
    EXPECT_EQ(c[3].name, "Read");
    EXPECT_EQ(c[4].name, "Also");
    EXPECT_EQ(c[5].name, "Moveable Id#5");
  }
  // Entities are not expanded and nothing is fetched.
  CatalogFile x(R"(<?xml version="1.0"?><!DOCTYPE c [<!ENTITY e SYSTEM "file:///etc/hostname">]>
<c><game n="TR1"><moveables><o id="6" name="&e;"/></moveables></game></c>)");
  ObjectCatalog c{};
  LoadCatalog(c, x.path, kTR1);
  EXPECT_EQ(c[6].name.find('\n'), std::string::npos);
}

TEST(Catalog, MoveableSlotsAndSharedIds) {
  CatalogFile f(kTwoGames);
  ObjectCatalog c{};
  LoadCatalog(c, f.path, kTR4);
  Ttrlevel l;
  // The moveable's index in the level is the slot number the entries receive.
  l.SetMoveableCount(3);
  l.moveables[0].objectId = 0;
  l.moveables[1].objectId = 35;
  l.moveables[2].objectId = 70000;  // no catalog entry: skipped
  AssignMoveableSlots(c, l);
  EXPECT_EQ(c[0].moveableSlot, 0);
  EXPECT_EQ(c[35].moveableSlot, 1);
  // Id 36, given as id2 of entry 35, takes that entry's slot, name and kind.
  EXPECT_EQ(c[36].moveableSlot, 1);
  EXPECT_EQ(c[36].name, "Sentry gun");
  EXPECT_EQ(c[36].kind, "trap");
  EXPECT_EQ(c[1].moveableSlot, -1);
  // Ids outside the catalog, above or negative, still get the default name.
  EXPECT_EQ(CatalogName(c, 70000), "Moveable Id#70000");
  EXPECT_EQ(CatalogName(c, -3), "Moveable Id#-3");
  EXPECT_EQ(CatalogName(c, 35), "Sentry gun");
}

// The catalog the program ships, generated by scripts/make_catalog.sh from
// the per-game object id tables.

struct TableRow {
  int id;
  std::string name, kind;
};

// The rows of one id table (id, name, kind), or none when the tables are absent.
std::vector<TableRow> ReadTable(const std::string& game) {
  std::vector<TableRow> rows;
  std::ifstream in(std::string(RUVIK_OBJECT_TABLES) + "/" + game + ".tsv");
  std::string line;
  if (!std::getline(in, line)) return rows;  // the header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    TableRow r;
    std::string id;
    std::getline(fields, id, '\t');
    std::getline(fields, r.name, '\t');
    std::getline(fields, r.kind, '\t');
    r.id = std::stoi(id);
    rows.push_back(r);
  }
  return rows;
}

struct ShippedGame {
  int32_t code;
  // The .tsv file in RUVIK_OBJECT_TABLES that holds this code's rows.
  const char* table;
  int ids;  // object ids the game's engine defines, 0 to ids - 1
};
// kTR1Addon and kTR2Trg share the tables, and so the id counts, of kTR1 and kTR2.
constexpr ShippedGame kShippedGames[] = {
    {kTR1, "TR1", 191}, {kTR1Addon, "TR1", 191}, {kTR2, "TR2", 265}, {kTR2Trg, "TR2", 265},
    {kTR3, "TR3", 376}, {kTR4, "TR4", 465},      {kTRC, "TRC", 460},
};

// For each code, every id below ids has its own name (none repeated, no '&') and a kind. Every id
// from ids up to kCatalogSize keeps the default.
TEST(ShippedCatalog, NamesEveryIdOfEachGameAndNoneBeyond) {
  for (const ShippedGame& g : kShippedGames) {
    SCOPED_TRACE(g.code);
    ObjectCatalog c{};
    const CatalogStatus s = LoadCatalog(c, RUVIK_CATALOG, g.code);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.warning, "");
    std::set<std::string> names;
    for (int id = 0; id < kCatalogSize; ++id) {
      const std::string fallback = "Moveable Id#" + std::to_string(id);
      if (id < g.ids) {
        EXPECT_NE(c[id].name, fallback);
        EXPECT_NE(c[id].kind, "") << id;
        // Escaped once: no character reference is left after reading.
        EXPECT_EQ(c[id].name.find('&'), std::string::npos) << c[id].name;
        EXPECT_TRUE(names.insert(c[id].name).second) << "twice: " << c[id].name;
      } else {
        // Ids of fan-made engine patches and prerelease numbering are not guessed.
        EXPECT_EQ(c[id].name, fallback);
        EXPECT_EQ(c[id].kind, "");
      }
    }
  }
}

TEST(ShippedCatalog, HoldsTheTablesNamesAndKinds) {
  if (ReadTable("TR1").empty()) GTEST_SKIP() << "no object tables in " << RUVIK_OBJECT_TABLES;
  for (const ShippedGame& g : kShippedGames) {
    SCOPED_TRACE(g.table);
    const std::vector<TableRow> rows = ReadTable(g.table);
    // The table's row count must equal ids, so the table and kShippedGames agree on each game's
    // range.
    ASSERT_EQ(rows.size(), size_t(g.ids));
    ObjectCatalog c{};
    LoadCatalog(c, RUVIK_CATALOG, g.code);
    for (const TableRow& r : rows) {
      EXPECT_EQ(c[r.id].name, r.name) << r.id;
      EXPECT_EQ(c[r.id].kind, r.kind) << r.id;
    }
  }
}

TEST(ShippedCatalog, IsWhatTheScriptWritesFromTheTables) {
  if (ReadTable("TR1").empty()) GTEST_SKIP() << "no object tables in " << RUVIK_OBJECT_TABLES;
  TempDir dir;
  const std::string out = dir.path + "/trcatalog.xml";
  // The paths are quoted for the shell, since std::system passes the command to it.
  const std::string command = std::string("bash \"") + RUVIK_SOURCE_DIR +
                              "/scripts/make_catalog.sh\" \"" + RUVIK_OBJECT_TABLES + "\" \"" +
                              out + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // A byte-for-byte comparison, so any hand edit of the shipped catalog fails here.
  EXPECT_TRUE(ReadFile(out) == ReadFile(RUVIK_CATALOG))
      << "data/trcatalog.xml is not what scripts/make_catalog.sh writes; run it again";
}

// Each case appends one bad row to a copy of the TR3 table. The script must exit nonzero and leave
// no output file.
TEST(ShippedCatalog, TheScriptRefusesAMalformedTable) {
  if (ReadTable("TR1").empty()) GTEST_SKIP() << "no object tables in " << RUVIK_OBJECT_TABLES;
  struct Case {
    const char* what;
    const char* row;  // appended to the TR3 table
  };
  const Case cases[] = {
      {"gap in the ids", "377\tToo far\tother\n"},
      {"two columns", "376\tNo kind\n"},
      {"empty name", "376\t\tother\n"},
      {"kind not a word", "376\tName\tEnemy 2\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    for (const char* game : {"TR1", "TR2", "TR3", "TR4", "TRC"}) {
      std::filesystem::copy_file(std::string(RUVIK_OBJECT_TABLES) + "/" + game + ".tsv",
                                 dir.path + "/" + game + ".tsv");
    }
    std::ofstream(dir.path + "/TR3.tsv", std::ios::app) << k.row;
    const std::string out = dir.path + "/out.xml";
    const std::string command = std::string("bash \"") + RUVIK_SOURCE_DIR +
                                "/scripts/make_catalog.sh\" \"" + dir.path + "\" \"" + out +
                                "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
