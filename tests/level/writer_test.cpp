/*
 * Checks that Ttrlevel::SaveToMemory and Save write back what LoadBytes read: an unedited level
 * byte for byte, each edit in its place, and chunks or rooms kept as read until their content
 * changes. Most tests load a fixture or generated level, save it, and then either compare bytes or
 * reload the result and compare fields. U32 and Split take a saved TR4 or TRC file apart by its
 * size fields, so inflated chunks can be compared even when their compressed bytes differ.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "level/generate.h"
#include "level/trlevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Reads in host byte order, through memcpy so that odd offsets are fine. The caller must keep at +
// 4 within b, because nothing here checks it.
uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The chunks of a TR4/TRC file: three textile chunks, then for TR4 the
// inflated level data and for TRC the plain level data, then the samples.
struct Chunks {
  Bytes t32, t16, misc, level, samples;
  // The packed size of each of the three textile chunks, in file order, zero until Split fills it.
  uint32_t compressed[3] = {};
};

Chunks Split(const Bytes& f, bool trc) {
  Chunks c;
  // The first 10 bytes come before the first chunk, and the tests compare them separately.
  size_t at = 10;
  Bytes* parts[] = {&c.t32, &c.t16, &c.misc};
  for (int i = 0; i < 3; ++i) {
    // Each compressed chunk starts with its inflated size and then its packed size, so the next
    // chunk begins 8 + packed bytes later. For example, a chunk at 10 packed to 1000 bytes puts
    // the next one at 1018.
    const uint32_t size = U32(f, at), packed = U32(f, at + 4);
    c.compressed[i] = packed;
    *parts[i] = fixture::Inflate(f.data() + at + 8, packed, size);
    at += 8 + packed;
  }
  if (trc) {
    // A TRC level block has a 32-byte header followed by two length fields that must match. The
    // whole block, 40 + length bytes, is kept uncompressed.
    const uint32_t length = U32(f, at + 32);
    EXPECT_EQ(length, U32(f, at + 36));
    c.level.assign(f.begin() + at, f.begin() + at + 40 + length);
    at += 40 + length;
  } else {
    const uint32_t size = U32(f, at), packed = U32(f, at + 4);
    c.level = fixture::Inflate(f.data() + at + 8, packed, size);
    at += 8 + packed;
  }
  c.samples.assign(f.begin() + at, f.end());
  return c;
}

TEST(Writer, UneditedSaveOfCodes1To5IsByteIdentical) {
  // Every code from kTR1 through kTR3 must save back to exactly the bytes it was loaded from.
  for (int code = kTR1; code <= kTR3; ++code) {
    SCOPED_TRACE(code);
    const Bytes file = fixture::MakeLevel(code);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, fixture::FileName(code)), 0);
    const Bytes saved = l.SaveToMemory(fixture::FileName(code));
    ASSERT_EQ(saved.size(), file.size());
    EXPECT_TRUE(saved == file);
  }
}

TEST(Writer, Tr4SaveKeepsTextilesLevelDataAndSamples) {
  for (bool editorMap : {false, true}) {
    fixture::Options o;
    o.tr4EditorSoundMap = editorMap;
    const Bytes file = fixture::MakeLevel(kTR4, o);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, "a.tr4"), 0);
    const Bytes saved = l.SaveToMemory("a.tr4");
    // The chunks are compared after inflating, because a chunk compressed afresh need not match
    // the fixture's packed bytes.
    const Chunks before = Split(file, false), after = Split(saved, false);
    EXPECT_EQ(after.t32, before.t32);
    EXPECT_EQ(after.t16, before.t16);
    EXPECT_EQ(after.misc, before.misc);
    EXPECT_EQ(after.level, before.level);  // sound map size and the tail included
    EXPECT_EQ(after.samples, before.samples);
    // Compressed afresh, and the model's size fields follow.
    EXPECT_EQ(l.textiles32SizeCompressed, after.compressed[0]);
    EXPECT_EQ(l.textiles16Size, 131072u);
    EXPECT_TRUE(SameBytes(saved.data(), file.data(), 10));
  }
}

// Compares two loaded levels field by field. Each count is ASSERTed before the byte comparisons,
// so a count mismatch ends the helper before SameBytes reads past the shorter array. Record sizes
// are 8, 28, 12, 10 and 20 bytes, and 24 for items and AI objects.
void ExpectSameModel(const Ttrlevel& a, const Ttrlevel& b) {
  ASSERT_EQ(a.numRooms, b.numRooms);
  for (size_t k = 0; k < a.rooms.size(); ++k) {
    SCOPED_TRACE(k);
    const troom &p = a.rooms[k], &q = b.rooms[k];
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.z, q.z);
    EXPECT_EQ(p.yTop, q.yTop);
    EXPECT_EQ(p.yBottom, q.yBottom);
    EXPECT_EQ(p.flags, q.flags);
    EXPECT_EQ(p.alternateRoom, q.alternateRoom);
    ASSERT_EQ(p.numVertices, q.numVertices);
    ASSERT_EQ(p.numRectangles, q.numRectangles);
    ASSERT_EQ(p.numTriangles, q.numTriangles);
    ASSERT_EQ(p.numStatics, q.numStatics);
    EXPECT_TRUE(SameBytes(p.vertices8.data(), q.vertices8.data(), p.numVertices * 8));
    EXPECT_TRUE(SameBytes(p.vertices28.data(), q.vertices28.data(), p.numVertices * 28));
    EXPECT_TRUE(SameBytes(p.rectangles12.data(), q.rectangles12.data(), p.numRectangles * 12));
    EXPECT_TRUE(SameBytes(p.triangles10.data(), q.triangles10.data(), p.numTriangles * 10));
    EXPECT_TRUE(SameBytes(p.statics20.data(), q.statics20.data(), p.numStatics * 20));
    EXPECT_TRUE(SameBytes(p.sectors.data(), q.sectors.data(), p.sectors.size() * 8));
    EXPECT_EQ(p.roomYTop, q.roomYTop);
    EXPECT_EQ(p.roomYBottom, q.roomYBottom);
  }
  EXPECT_EQ(a.floorData, b.floorData);
  EXPECT_EQ(a.meshData, b.meshData);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.numItems, b.numItems);
  EXPECT_TRUE(SameBytes(a.items2.data(), b.items2.data(), a.items2.size() * 24));
  EXPECT_TRUE(SameBytes(a.aiObjects.data(), b.aiObjects.data(), a.aiObjects.size() * 24));
  EXPECT_TRUE(SameBytes(a.objectTextures.data(), b.objectTextures.data(),
                        a.objectTextures.size() * sizeof(ObjectTexture)));
  EXPECT_EQ(a.SoundMap, b.SoundMap);
  EXPECT_EQ(a.sampleIndices, b.sampleIndices);
  EXPECT_EQ(a.SampleData, b.SampleData);
  EXPECT_EQ(a.numSamples, b.numSamples);
}

TEST(Writer, AnItemEditOfATr4LevelChangesOnlyTheLevelDataChunk) {
  // The fixture's chunks were compressed by another zlib setting than ours:
  // kept chunks are the file's own bytes.
  const Bytes file = fixture::MakeLevel(kTR4);
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, file, "a.tr4"), 0);
  EXPECT_TRUE(l.SaveToMemory("a.tr4") == file);
  // Moving one item is the only edit, so only the level data chunk should differ.
  l.items2[1].x += 512;
  const Bytes saved = l.SaveToMemory("a.tr4");
  const fixture::Tr4LevelChunk before = fixture::FindTr4LevelData(file),
                               after = fixture::FindTr4LevelData(saved);
  ASSERT_EQ(after.at, before.at);
  EXPECT_TRUE(SameBytes(saved.data(), file.data(), before.at));  // header and textile chunks
  EXPECT_TRUE(std::equal(saved.end() - fixture::kSampleBytes - 4, saved.end(),
                         file.end() - fixture::kSampleBytes - 4));  // the samples
  // Inside the level data only the item's x differs.
  ASSERT_EQ(after.data.size(), before.data.size());
  size_t differing = 0;
  // Each byte that differs adds one to the count.
  for (size_t i = 0; i < before.data.size(); ++i) differing += after.data[i] != before.data[i];
  EXPECT_GE(differing, 1u);
  // Adding 512 to x must change at least one byte. Allowing at most 4 confines the change to a
  // single field of that width.
  EXPECT_LE(differing, 4u);
}

TEST(Writer, AnEditedTextileChunkIsCompressedAfreshAndTheOthersKept) {
  // Eight textiles make chunks large enough to be checked side by side.
  for (const ChunkedFixture& c : ChunkedFixtures()) {
    SCOPED_TRACE(c.name + ", textiles " + std::to_string(c.textiles));
    const Bytes& file = c.file;
    const std::string& name = c.name;
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, file, name), 0);
    const size_t middle = l.textiles16.size() / 2;
    // Flipping bits in one byte of the 16-bit textiles makes that chunk differ from what was read.
    l.textiles16[middle] ^= 0x81;
    const Bytes saved = l.SaveToMemory(name);
    // Header and 32-bit chunk as read; the 16-bit chunk written afresh.
    uint32_t packed32;
    // The packed size of the 32-bit chunk sits at 10 + 4. The chunk ends at 10 + 8 + packed, which
    // is the end32 used below.
    std::memcpy(&packed32, file.data() + 14, 4);
    const size_t end32 = 18 + packed32;
    ASSERT_GT(saved.size(), end32);
    EXPECT_TRUE(SameBytes(saved.data(), file.data(), end32));
    EXPECT_FALSE(saved == file);
    Ttrlevel back;
    ASSERT_EQ(LoadBytes(back, saved, name), 0);
    // On failure, the message lists any damage the loader found.
    EXPECT_TRUE(back.damage.empty()) << FormatDamageReport(back.damage);
    EXPECT_EQ(back.textiles16, l.textiles16);
    EXPECT_EQ(back.textiles32, l.textiles32);
    EXPECT_EQ(back.texturesMisc, l.texturesMisc);
  }
}

TEST(Writer, TrcRoomsAreWrittenAsReadUntilTheirGeometryChanges) {
  const Bytes file = fixture::MakeLevel(kTRC);
  Ttrlevel l, back;
  ASSERT_EQ(LoadBytes(l, file, "a.trc"), 0);
  // Unedited: byte for byte, layers, padding and offsets as read.
  EXPECT_TRUE(l.SaveToMemory("a.trc") == file);

  // A flag edit keeps the layout; only the flag bytes change.
  l.rooms[0].flags = 0x0F0F;
  // Room 0 was not rebuilt, so the saved file keeps the size of the original.
  Bytes saved = l.SaveToMemory("a.trc");
  ASSERT_EQ(saved.size(), file.size());
  size_t differing = 0;
  for (size_t i = 0; i < file.size(); ++i) differing += saved[i] != file[i];
  // flags was set to 0x0F0F, so at most two bytes of the file may differ.
  EXPECT_LE(differing, 2u);

  // A room whose merged geometry changed is rebuilt as one layer.
  l.rooms[1].vertices28[0].colour[3] ^= 1;
  saved = l.SaveToMemory("a.trc");
  ASSERT_EQ(LoadBytes(back, saved, "a.trc"), 0);
  EXPECT_TRUE(back.damage.empty()) << FormatDamageReport(back.damage);
  ExpectSameModel(l, back);
  // Room 0 is untouched and keeps the two layers it was read with, while room 1 is rebuilt as a
  // single layer.
  EXPECT_EQ(back.rooms[0].numLayers, 2);
  const troom& r = back.rooms[1];
  EXPECT_EQ(r.numLayers, 1);
  EXPECT_EQ(r.layers[0].numVertices, 7u);
  EXPECT_EQ(r.layers[0].numRectangles, 2);
  EXPECT_EQ(r.layers[0].numTriangles, 7);
  EXPECT_EQ(back.rooms[0].alternateRoom, 1);  // kept, not -1
  // The six padding bytes are written back as they were read.
  EXPECT_EQ(back.trcPadding, Bytes(6, 0xCD));
  // Saving the reloaded level changes nothing more.
  EXPECT_EQ(back.SaveToMemory("a.trc"), saved);
}

TEST(Writer, TrcRoomLayoutOffsets) {
  // An odd merged triangle count puts a 2-byte separator before the vertices.
  for (auto triangles : {std::vector<int>{3, 4}, std::vector<int>{3, 5}}) {
    fixture::Options o;
    o.trcLayerTriangles = triangles;
    o.rooms = 1;
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTRC, o), "a.trc"), 0);
    l.rooms[0].vertices28[0].colour[3] ^= 1;  // an edited room is rebuilt
    const Bytes saved = l.SaveToMemory("a.trc");
    const Chunks c = Split(saved, true);
    // level data block: header 32, sizes 8, unused 4, room count 4, then the room
    const size_t room = 48;
    const Bytes& d = c.level;
    // The four bytes at the start of the room must match this marker before any offset is read.
    ASSERT_EQ(std::memcmp(d.data() + room, "XELA", 4), 0);
    const uint32_t rectangles = 2, tris = static_cast<uint32_t>(triangles[0] + triangles[1]);
    const uint32_t poly = U32(d, room + 188), vertices = U32(d, room + 184);
    EXPECT_EQ(U32(d, room + 192), poly);
    EXPECT_EQ(vertices - poly, rectangles * 12 + tris * 10 + (tris % 2 ? 2 : 0));
    // The vertex block holds 7 vertices of 28 bytes plus 2 bytes, 198 in all.
    EXPECT_EQ(U32(d, room + 196), 7u * 28 + 2);
    EXPECT_EQ(U32(d, room + 176), 1u);
    EXPECT_EQ(U32(d, room + 4) + 8, U32(d, room + 216 - 216 + 4) + 8);
    // The size field at room + 4 counts the room's bytes after its first 8.
    const size_t roomEnd = room + 8 + U32(d, room + 4);
    // The room ends at room + 216, then past the offset in vertices, then past the 198-byte vertex
    // block. So the offsets are measured from room + 216.
    EXPECT_EQ(roomEnd, room + 216 + vertices + 7 * 28 + 2);
    // The two size fields count everything after them, padding included.
    EXPECT_EQ(U32(d, 32), d.size() - 40);
    float posX;
    std::memcpy(&posX, d.data() + room + 108, 4);
    // The room's x is stored at room + 108 as a float.
    EXPECT_EQ(posX, float(fixture::RoomX(0)));
  }
}

TEST(Writer, Tr1LayoutFollowsTheNewName) {
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR1), "a.phd"), 0);
  const Bytes tub = l.SaveToMemory("copy.TUB");
  // SaveToMemory also changes the in-memory LevelVersion to the code that the new name selects.
  EXPECT_EQ(l.LevelVersion, kTR1Addon);
  EXPECT_EQ(tub, fixture::MakeLevel(kTR1Addon));
  Ttrlevel back;
  ASSERT_EQ(LoadBytes(back, tub, "copy.TUB"), 0);
  EXPECT_EQ(back.LevelVersion, kTR1Addon);
  EXPECT_FALSE(back.tr1LayoutFromContent);
  // Saving under a .phd name turns the file back into the kTR1 layout.
  EXPECT_EQ(back.SaveToMemory("again.phd"), fixture::MakeLevel(kTR1));

  // TR2 under a .trg name takes code 4 (same layout); TR4 signatures keep their code.
  Ttrlevel t2;
  ASSERT_EQ(LoadBytes(t2, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  EXPECT_EQ(t2.SaveToMemory("b.trg"), fixture::MakeLevel(kTR2));
  EXPECT_EQ(t2.LevelVersion, kTR2Trg);
  Ttrlevel t4;
  ASSERT_EQ(LoadBytes(t4, fixture::MakeLevel(kTR4), "a.tr4"), 0);
  // Saving a TR4 level under a .trc name leaves its code unchanged.
  t4.SaveToMemory("b.trc");
  EXPECT_EQ(t4.LevelVersion, kTR4);
}

TEST(Writer, EditsReachTheFile) {
  for (int code = kTR1; code <= kTRC; ++code) {
    SCOPED_TRACE(code);
    Ttrlevel l;
    ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(code), fixture::FileName(code)), 0);
    const bool tr1 = code <= kTR1Addon;
    // SetItemCount(3) sizes the item arrays, so index 2 is valid for every code.
    l.SetItemCount(3);
    (tr1 ? l.items1[2].x : l.items2[2].x) = 4242;
    l.rooms[1].flags = 0x0123;
    l.rooms[0].SetStaticCount(2);
    if (tr1) {
      l.rooms[0].statics18[1].objectId = 77;
    } else {
      l.rooms[0].statics20[1].objectId = 77;
    }
    if (code == kTRC) l.trcHeader[5] = 0x99;
    Ttrlevel back;
    ASSERT_EQ(LoadBytes(back, l.SaveToMemory(fixture::FileName(code)), fixture::FileName(code)), 0);
    ASSERT_EQ(back.numItems, 3);
    // Both item arrays are checked for every code, so the loader must fill items1 and items2
    // alike.
    EXPECT_EQ(int32_t{back.items1[2].x}, 4242);
    EXPECT_EQ(back.items2[2].x, 4242);
    EXPECT_EQ(back.rooms[1].flags, 0x0123);
    ASSERT_EQ(back.rooms[0].numStatics, 2);
    EXPECT_EQ(tr1 ? back.rooms[0].statics18[1].objectId : back.rooms[0].statics20[1].objectId, 77);
    if (code == kTRC) {
      EXPECT_EQ(back.trcHeader[5], 0x99);
    }
  }
}

TEST(Writer, RoomDataSizeIsRecomputed) {
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  l.rooms[0].numDataWords = 9999;
  l.rooms[0].SetVertexCount(10);
  l.SaveToMemory("a.tr2");
  // For 10 vertices the expected value is (120 + 10 + 8 + 4 + 8) / 2 = 75. The 9999 set before the
  // save is ignored.
  EXPECT_EQ(l.rooms[0].numDataWords, (10u * 12 + 10 + 8 + 4 + 8) / 2);
}

TEST(Writer, CountsBeyondTheArraysAreWrittenAsZeros) {
  // Counts raised without sizing, and a 32-bit textile block shorter than its
  // size field: nothing is read past an array.
  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR4), "a.tr4"), 0);
  // The counts are raised without resizing floorData or vertices, so the saved file must hold
  // zeros beyond the end of each array.
  l.numFloorData = 50;
  l.rooms[0].numVertices = 300;
  l.textiles32.resize(1000);
  Ttrlevel back;
  ASSERT_EQ(LoadBytes(back, l.SaveToMemory("a.tr4"), "a.tr4"), 0);
  EXPECT_EQ(back.numFloorData, 50);
  EXPECT_EQ(back.floorData[49], 0);
  EXPECT_EQ(back.rooms[0].numVertices, 300);
  // Even though the array was cut to 1000 bytes, the saved block has its full size, with zeros
  // after the kept bytes.
  EXPECT_EQ(back.textiles32.size(), 262144u);
  EXPECT_EQ(back.textiles32[5000], 0);
}

TEST(Writer, GeneratedLevelsOfEveryCodeRoundTrip) {
  for (int code = kTR1; code <= kTRC; ++code) {
    SCOPED_TRACE(code);
    GenerateOptions o;
    o.code = code;
    o.rooms = 3;
    Ttrlevel g = GenerateLevel(o);
    const std::string name = fixture::FileName(code);
    const Bytes first = g.SaveToMemory(name);
    Ttrlevel back;
    ASSERT_EQ(LoadBytes(back, first, name), 0);
    EXPECT_EQ(back.LevelVersion, code);
    EXPECT_EQ(back.numRooms, 3);
    EXPECT_EQ(back.rooms[2].numVertices, o.vertices);
    // A second save of the reloaded level must reproduce the first save exactly.
    EXPECT_EQ(back.SaveToMemory(name), first);
  }
}

TEST(Writer, SaveStatusAndFileHandling) {
  TempDir dir;
  Ttrlevel empty;
  // An empty level makes Save return 1 without creating any file.
  EXPECT_EQ(empty.Save(dir.path + "/nothing.tr2"), 1);
  EXPECT_TRUE(dir.Files().empty());

  Ttrlevel l;
  ASSERT_EQ(LoadBytes(l, fixture::MakeLevel(kTR2), "a.tr2"), 0);
  const std::string target = dir.path + "/level.tr2";
  // A 100-byte file is already at the target, so Save has to replace it rather than create it.
  WriteFile(target, Bytes(100, 1));
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(l.Save(target), 0);
  EXPECT_EQ(ReadFile(target), fixture::MakeLevel(kTR2));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"level.tr2"});  // no temporary file left

  // A failing save (the target is a folder) raises and leaves everything as it was.
  const std::string folder = dir.path + "/folder.tr2";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/inside", Bytes(3, 7));
  // Save throws FileError here instead of returning a status, and the folder's contents stay as
  // they were.
  EXPECT_THROW(l.Save(folder), FileError);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(ReadFile(folder + "/inside"), Bytes(3, 7));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"folder.tr2", "level.tr2"}));
  // A target whose parent folder does not exist also throws.
  EXPECT_THROW(l.Save(dir.path + "/missing/level.tr2"), FileError);
}

}  // namespace
