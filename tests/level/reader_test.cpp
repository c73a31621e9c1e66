/*
 * Tests the level reader by loading level bytes built by the fixture helpers and checking the
 * parsed Ttrlevel field by field. A parameterised test runs every game code from 1 to 7 through
 * LoadBytes and compares rooms, sections, items, sounds and palette with the fixture's values. The
 * other tests cover where the palette sits, the textile chunks, sound-map detection, padding kept
 * for the save, status codes and thrown errors, layout detection from content, zlib containers and
 * progress reports. The failure tests first load a valid level so they can check that it survives
 * a failed load.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "level/trlevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// The parameter is the game code; the Range(1, 8) instantiation below yields codes 1 to 7, since
// the range end is excluded.
class ReadEveryCode : public ::testing::TestWithParam<int> {};

TEST_P(ReadEveryCode, FillsTheModelFromTheFile) {
  const int code = GetParam();
  // Every code up to and including the add-on takes the first-game branches below.
  const bool tr1 = code <= kTR1Addon;
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(code), fixture::FileName(code)), 0);
  EXPECT_EQ(l.LevelVersion, code);
  EXPECT_TRUE(l.LoadedMarker);
  EXPECT_EQ(l.numTextiles, fixture::kTextiles);
  // Each textile counts as 65536 bytes here, so the size grows linearly with the textile count.
  EXPECT_EQ(l.textile8Size, fixture::kTextiles * 65536u);

  ASSERT_EQ(l.numRooms, 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const troom& r = l.rooms[k];
    EXPECT_EQ(r.x, fixture::RoomX(k));
    EXPECT_EQ(r.z, fixture::RoomZ(k));
    EXPECT_EQ(r.yTop, fixture::RoomYTop(k));
    EXPECT_EQ(r.yBottom, fixture::kRoomYBottom);
    EXPECT_EQ(r.flags, fixture::RoomFlags(k));
    EXPECT_EQ(r.alternateRoom, fixture::RoomAlternate(k));  // TRC too: kept from offset 84
    EXPECT_EQ(r.numZSectors, fixture::kSectorsZ);
    EXPECT_EQ(r.numXSectors, fixture::kSectorsX);
    ASSERT_EQ(r.sectors.size(), size_t(fixture::kSectorsZ * fixture::kSectorsX));
    EXPECT_EQ(r.sectors[4].floorDataIndex, 4);
    EXPECT_EQ(r.numPortals, 1);
    // Each room's single portal leads to the other room: (0 + 1) % 2 = 1 for room 0 and (1 + 1) %
    // 2 = 0 for room 1.
    EXPECT_EQ(r.portals[0].adjoiningRoom, (k + 1) % 2);
    EXPECT_EQ(r.numLights, 1);
    ASSERT_EQ(r.numStatics, 1);
    // First-game statics are checked in the statics18 form and later ones in statics20, which also
    // carries the second intensity.
    if (tr1) {
      EXPECT_EQ(r.statics18[0].x, fixture::RoomX(k) + 512);
      EXPECT_EQ(r.statics18[0].objectId, 5 + k);
    } else {
      EXPECT_EQ(r.statics20[0].z, fixture::RoomZ(k) + 512);
      EXPECT_EQ(r.statics20[0].intensity2, 0x2222);
      EXPECT_EQ(r.statics20[0].objectId, 5 + k);
    }

    // Both vertex forms agree.
    ASSERT_EQ(r.vertices8.size(), r.numVertices);
    ASSERT_EQ(r.vertices12.size(), r.numVertices);
    // The reader fills both vertex forms from the same data, so coordinates match and the short
    // form's lighting equals lighting1 of the long form.
    for (int i = 0; i < r.numVertices; ++i) {
      EXPECT_EQ(r.vertices8[i].x, r.vertices12[i].x);
      EXPECT_EQ(r.vertices8[i].y, r.vertices12[i].y);
      EXPECT_EQ(r.vertices8[i].z, r.vertices12[i].z);
      EXPECT_EQ(r.vertices8[i].lighting, r.vertices12[i].lighting1);
    }
    if (code == kTRC) {
      // Two layers of four vertices sharing one: seven room vertices.
      EXPECT_EQ(r.numLayers, 2);
      EXPECT_EQ(r.numVertices, 7);
      EXPECT_EQ(r.numRectangles, 2);
      EXPECT_EQ(r.numTriangles, 7);
      EXPECT_EQ(r.numSprites, 0);
      EXPECT_EQ(r.numFogBulbs, 1u);
      EXPECT_EQ(r.roomY, -777);
      // The second layer's rectangle points at room vertices, not layer ones.
      const RoomRect10& q = r.rectangles10[1];
      // Indices 0 and 2 of the second layer's rectangle resolve in the merged vertices8 array, at
      // x 1024 and 2048.
      EXPECT_EQ(r.vertices8[q.vertices[0]].x, 1024);
      EXPECT_EQ(r.vertices8[q.vertices[2]].x, 2048);
      EXPECT_EQ(r.rectangles12[1].effects, 0x0100);
      // Layer 0 patched with the room's bounding box.
      EXPECT_EQ(r.layers[0].boundingBox[3], float(fixture::kSectorsX * 1024));
      EXPECT_EQ(r.layers[0].boundingBox[1], float(fixture::RoomYTop(k)));
      EXPECT_EQ(r.layers[0].words44[0], 0x0036362Cu);
      EXPECT_EQ(r.layers[1].word4, 0xAAAA);  // other layers as read
      // roomYTop holds the raw bits of a float; memcpy reads them without breaking aliasing rules,
      // so they can be compared with the integer yTop converted to float.
      float top;
      std::memcpy(&top, &r.roomYTop, 4);
      EXPECT_EQ(top, float(fixture::RoomYTop(k)));
      EXPECT_EQ(r.trailingBytes, 2);  // the final separator
    } else {
      EXPECT_EQ(r.numVertices, fixture::kVerticesPerRoom);
      EXPECT_EQ(r.vertices8[2].x, 1024);
      EXPECT_EQ(r.vertices8[1].y, -16 * k);
      EXPECT_EQ(r.vertices12[3].lighting1, 0x1237);
      EXPECT_EQ(r.vertices12[0].attributes, tr1 ? 0x0010 : 0x8010);
      EXPECT_EQ(r.vertices12[0].lighting2, tr1 ? 0x3DEF : 0x5678);
      EXPECT_EQ(r.numRectangles, 1);
      EXPECT_EQ(r.rectangles10[0].vertices[3], 3);
      EXPECT_EQ(r.numTriangles, 1);
      EXPECT_EQ(r.triangles8[0].texture, 2);
      EXPECT_EQ(r.numSprites, 1);
      EXPECT_EQ(r.sprites[0].vertex, 3);
      EXPECT_EQ(r.ambient1[1], 0x20);
      // Fields that a code's layout lacks are expected as zero: ambient2 below kTR2, lightMode
      // outside kTR2 and kTR2Trg, and alternateGroup outside kTR3 and kTR4.
      EXPECT_EQ(r.ambient2, code >= kTR2 ? 0x3040 : 0);
      EXPECT_EQ(r.lightMode, (code == kTR2 || code == kTR2Trg) ? 1 : 0);
      EXPECT_EQ(r.alternateGroup, (code == kTR3 || code == kTR4) ? 7 : 0);
    }
  }

  ASSERT_EQ(l.numFloorData, fixture::kFloorDataWords);
  for (int i = 0; i < fixture::kFloorDataWords; ++i)
    EXPECT_EQ(l.floorData[i], fixture::FloorDataWord(i));
  EXPECT_EQ(l.numMeshData, 4);
  EXPECT_EQ(l.numAnimations, 2);
  EXPECT_EQ(l.numFrames, 6);
  EXPECT_EQ(l.numMoveables, 2);
  EXPECT_EQ(l.numStaticMeshes, 2);
  EXPECT_EQ(l.numSpriteTextures, 2);
  EXPECT_EQ(l.numCameras, 1);
  // Flyby cameras are expected only from kTR4 on; earlier codes read none.
  EXPECT_EQ(l.numFlybyCameras, code >= kTR4 ? 1 : 0);
  EXPECT_EQ(l.numBoxes, 2);
  EXPECT_EQ(l.numOverlaps, 3);
  EXPECT_EQ(l.numZones, 2);

  // Animated textures mark textures 0 and 2 with range 1.
  ASSERT_EQ(l.numObjectTextures, fixture::kObjectTextures);
  // AnimRange is not read from the texture records. It comes from the animated-texture list, which
  // names textures 0 and 2 but not 1.
  EXPECT_EQ(l.objectTextures[0].AnimRange, 1);
  EXPECT_EQ(l.objectTextures[1].AnimRange, 0);
  EXPECT_EQ(l.objectTextures[2].AnimRange, 1);

  // Items in both forms.
  ASSERT_EQ(l.numItems, fixture::kItems);
  for (int i = 0; i < fixture::kItems; ++i) {
    EXPECT_EQ(l.items1[i].objectId, fixture::ItemObjectId(i));
    EXPECT_EQ(l.items2[i].objectId, fixture::ItemObjectId(i));
    // Brace initialisation compiles only if items1's x widens to int32_t without narrowing, so
    // both item forms are compared as the same signed value.
    EXPECT_EQ(int32_t{l.items1[i].x}, fixture::ItemX(i));
    EXPECT_EQ(l.items2[i].x, fixture::ItemX(i));
    // The two intensity bytes that items1 keeps as an array are split across intensity1 and
    // intensity2 in items2.
    EXPECT_EQ(l.items1[i].intensity[0], 0x12);
    EXPECT_EQ(l.items1[i].intensity[1], 0x34);
    EXPECT_EQ(l.items2[i].intensity1[0], 0x12);
    EXPECT_EQ(l.items2[i].intensity2[0], 0x34);
    EXPECT_EQ(l.items2[i].flags, 0x3E00);
  }
  EXPECT_EQ(l.numAiObjects, 1);
  EXPECT_EQ(l.numDemoData, 3);
  // The sound map size depends only on the code: 512 for the first game, 900 for TRC and 740 for
  // the rest.
  EXPECT_EQ(l.SoundMap.size(), tr1 ? 512u : code == kTRC ? 900u : 740u);
  EXPECT_EQ(l.numSoundDetails, 2);
  EXPECT_EQ(l.numSampleIndices, code == kTR4 ? 3 : 2);
  // TR2 and TR3 keep their samples outside the level file.
  const size_t samples = (code >= kTR2 && code <= kTR3) ? 0 : fixture::kSampleBytes;
  EXPECT_EQ(l.sampleDataSize, samples);
  EXPECT_EQ(l.SampleData.size(), samples);

  // Palette entry 0 is magenta after every load.
  EXPECT_EQ(l.Palette[0], 255);
  EXPECT_EQ(l.Palette[1], 0);
  EXPECT_EQ(l.Palette[2], 255);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReadEveryCode, ::testing::Range(1, 8));

// Palette bytes 0 to 2 are overwritten with magenta on load, so the loop starts at 3 and the
// file's own entry 0 is checked through filePaletteEntry0.
TEST(Reader, PalettePositionsByGeneration) {
  // TR1 after the light map, TR1 add-on after the sprite sequences, TR2/TR3
  // at offset 4: all three give the same palette.
  for (int code : {kTR1, kTR1Addon, kTR2, kTR3}) {
    SCOPED_TRACE(code);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(code), fixture::FileName(code)), 0);
    // False here means the file matched the layout its file name implies, so no layout was taken
    // from the content.
    EXPECT_FALSE(l.tr1LayoutFromContent);
    for (int i = 3; i < 768; ++i) ASSERT_EQ(l.Palette[i], fixture::PaletteByte(i)) << i;
    EXPECT_EQ(l.filePaletteEntry0[1], fixture::PaletteByte(1));
  }
}

// The first-game file holds a single 65536-byte textile. In TR4 the 32-bit chunk is 262144 bytes
// (65536 × 4) and the 16-bit one 131072 bytes (65536 × 2), and six zero bytes follow the level
// data.
TEST(Reader, Tr1TextilesAndTr4Chunks) {
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR1), "a.phd"), 0);
  ASSERT_EQ(l.textiles8.size(), 65536u);
  EXPECT_EQ(l.textiles8[65535], fixture::TextileByte(65535));

  Ttrlevel t4;
  ASSERT_EQ(LoadBytes(t4, fixture::MakeLevel(kTR4), "a.tr4"), 0);
  EXPECT_EQ(t4.textileCounts[0], 1);
  EXPECT_EQ(t4.textileCounts[2], 3);
  EXPECT_EQ(t4.textiles32Size, 262144u);
  EXPECT_EQ(t4.textiles32.size(), 262144u);
  EXPECT_EQ(t4.textiles16Size, 131072u);
  EXPECT_EQ(t4.texturesMiscSize, 524288u);
  EXPECT_EQ(t4.numSamples, fixture::kTr4Samples);
  EXPECT_EQ(t4.levelDataTail, Bytes(6, 0));
}

// With tr4EditorSoundMap set and no tail, the 2048-size map is told apart by what follows it. The
// sound details and sample indices after it still line up, and nothing is left over as a tail.
TEST(Reader, Tr4EditorSoundMapIsFoundFromWhatFollows) {
  fixture::Options o;
  o.tr4EditorSoundMap = true;
  o.tr4Tail = 0;
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR4, o), "a.tr4"), 0);
  EXPECT_EQ(l.SoundMap.size(), 2048u);
  EXPECT_EQ(l.numSoundDetails, 2);
  EXPECT_EQ(l.numSampleIndices, int(fixture::kTr4Samples));
  EXPECT_TRUE(l.levelDataTail.empty());
}

// Padding of 4, 6 and 9 bytes of 0xCD is kept verbatim in trcPadding, and the two samples after it
// are still found and sized.
TEST(Reader, TrcPaddingBeforeTheSamplesIsKept) {
  for (int padding : {4, 6, 9}) {
    fixture::Options o;
    o.trcPadding = padding;
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTRC, o), "a.trc"), 0);
    EXPECT_EQ(l.trcPadding, Bytes(padding, 0xCD));
    EXPECT_EQ(l.numSamples, 2u);
    EXPECT_EQ(l.sampleDataSize, uint32_t(fixture::kSampleBytes));
  }
}

TEST(Reader, TrcLayerPaddingFollowsTheTriangleSum) {
  // 3 + 4 triangles: padding; 3 + 5: none. Either way the rooms parse.
  for (auto triangles : {std::vector<int>{3, 4}, std::vector<int>{3, 5}, std::vector<int>{1}}) {
    fixture::Options o;
    o.trcLayerTriangles = triangles;
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTRC, o), "a.trc"), 0);
    int sum = 0;
    for (int t : triangles) sum += t;
    EXPECT_EQ(l.rooms[1].numTriangles, sum);
    EXPECT_EQ(l.rooms[1].trailingBytes, 2);
    EXPECT_EQ(l.numFloorData, fixture::kFloorDataWords);  // sections after the rooms line up
  }
}

// A TRC room with no layers yields no geometry, and the sections after the rooms still parse, as
// the item count shows.
TEST(Reader, TrcRoomWithoutLayersHasNoGeometry) {
  fixture::Options o;
  o.trcLayerTriangles = {};
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTRC, o), "a.trc"), 0);
  EXPECT_EQ(l.rooms[0].numLayers, 0);
  EXPECT_EQ(l.rooms[0].numVertices, 0);
  EXPECT_EQ(l.rooms[0].numRectangles, 0);
  EXPECT_EQ(l.numItems, fixture::kItems);
}

// Load returns 1 for a missing file. LoadFromMemory returns 2 both for an unknown four-byte
// signature and for a two-byte file. Every check after these calls expects the earlier TR2 load
// untouched, fileVersion included.
TEST(Reader, StatusForMissingFileAndUnknownSignatureKeepsTheEarlierLevel) {
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  EXPECT_EQ(l.Load("/nonexistent/folder/level.tr2"), 1);
  Bytes junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_EQ(l.LoadFromMemory(junk.data(), junk.size(), "a.tr2"), 2);
  Bytes tiny = {0x20, 0};
  EXPECT_EQ(l.LoadFromMemory(tiny.data(), tiny.size(), "a.phd"), 2);
  EXPECT_EQ(l.LevelVersion, kTR2);
  EXPECT_EQ(l.numRooms, 2);
  EXPECT_EQ(l.numItems, fixture::kItems);
  EXPECT_EQ(l.fileVersion, 0x2Du);
}

// The content decides the layout over the file name, and tr1LayoutFromContent records that. Saving
// under the same name must reproduce the input exactly.
TEST(Reader, FirstGameFileInTheOtherLayoutIsReadInThatLayout) {
  // An add-on layout file under a .phd name, and the reverse.
  for (auto [code, name, found] :
       {std::tuple{kTR1Addon, "demo.phd", kTR1Addon}, std::tuple{kTR1, "level.tub", kTR1}}) {
    Ttrlevel l;
    const Bytes file = fixture::MakeLevel(code);
    ASSERT_EQ(LoadBytes(l, file, name), 0);
    EXPECT_EQ(l.LevelVersion, found);
    EXPECT_TRUE(l.tr1LayoutFromContent);
    EXPECT_EQ(l.numItems, fixture::kItems);
    EXPECT_EQ(l.Palette[300], fixture::PaletteByte(300));
    // Saved under the same kind of name, the layout is kept byte for byte.
    EXPECT_EQ(l.SaveToMemory(name), file);
  }
}

// Unlike the status codes above, a first-game file that fits no layout throws LevelError with a
// message naming the cause. The level loaded before stays as it was.
TEST(Reader, FileInNoKnownLayoutIsAClearError) {
  fixture::Options o;
  o.junkAfterRoomCount = 64;  // padding no PC layout has
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  const Bytes bad = fixture::MakeLevel(kTR1, o);
  try {
    l.LoadFromMemory(bad.data(), bad.size(), "bad.phd");
    FAIL() << "no error";
  } catch (const LevelError& e) {
    EXPECT_NE(std::string(e.what()).find("no known first-game layout"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(l.LevelVersion, kTR2);  // the earlier level is intact
  EXPECT_EQ(l.numRooms, 2);
}

// The packed level must save to the same bytes as the plain one, so the container is unwrapped
// before parsing and leaves no trace in the model.
TEST(Reader, ZlibContainerIsReadLikeThePlainFile) {
  for (int code : {kTR1, kTR3, kTRC}) {
    Ttrlevel plain, packed;
    const Bytes file = fixture::MakeLevel(code);
    ASSERT_EQ(LoadBytes(plain, file, fixture::FileName(code)), 0);
    ASSERT_EQ(LoadBytes(packed, fixture::MakeZlibContainer(file), fixture::FileName(code)), 0);
    EXPECT_EQ(packed.LevelVersion, code);
    EXPECT_EQ(packed.SaveToMemory(fixture::FileName(code)),
              plain.SaveToMemory(fixture::FileName(code)));
  }
}

// The gauge pointer survives the load. The reported values start and end at 0, pass through each
// listed milestone and never leave 0..100.
TEST(Reader, LoadFromDiskAndProgress) {
  TempDir dir;
  const std::string path = dir.path + "/level.tr2";
  WriteFile(path, fixture::MakeLevel(kTR2));
  RecordingProgress progress;
  Ttrlevel l;
  l.gauge = &progress;
  ASSERT_EQ(l.Load(path), 0);
  EXPECT_EQ(l.gauge, &progress);
  ASSERT_FALSE(progress.values.empty());
  EXPECT_EQ(progress.values.front(), 0);
  EXPECT_EQ(progress.values.back(), 0);
  for (int v : {30, 50, 65, 80, 85, 90, 100}) {
    EXPECT_NE(std::find(progress.values.begin(), progress.values.end(), v), progress.values.end())
        << v;
  }
  for (int v : progress.values) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
}

}  // namespace
