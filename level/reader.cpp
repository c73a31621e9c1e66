// Reading a level file of any generation into the model.
//
// The file is parsed into a fresh model that replaces the current one only
// when the whole file has been read, so a failed load keeps the earlier level.
// Counts read from the file are checked before anything is sized: a count
// whose records would lie far beyond what the file can hold ends the load with
// a LevelError naming the section, while a file that merely ends early still
// loads (the missing records stay zero).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "level/trlevel.h"

namespace ruvik {

namespace {

// What one load may allocate for the arrays its counts size, whatever the
// counts say: a fixed allowance (a truncated file still sizes its arrays by
// the counts it states) plus a multiple of the bytes read. The model holds
// records in several forms, about 2.5 times their file size for room-heavy
// levels; 16 leaves room for any real level. The budget is for the whole
// load, so a file whose parts are read more than once (TRC rooms state their
// own size and may overlap) cannot multiply it.
constexpr uint64_t kAllocationAllowance = 16ull << 20;
constexpr uint64_t kAllocationPerFileByte = 16;

bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// More sectors than any room of the games has (rooms are at most a few
// dozen sectors wide).
constexpr uint32_t kMaxPlausibleSectors = 64 * 64;

// TR4 sound map sizes: retail levels, level-editor built levels.
constexpr uint32_t kTr4SoundMapSizes[] = {740, 2048};

uint32_t PeekLE32(const TZfile& f, uint64_t at, bool& ok) {
  if (at + 4 > f.Size()) {
    ok = false;
    return 0;
  }
  uint32_t v;
  std::memcpy(&v, f.Data() + at, 4);
  return v;
}

}  // namespace

class LevelReader {
 public:
  LevelReader(Ttrlevel& level, TZfile& file, int32_t levelCode)
      : lv(level),
        f(&file),
        code(levelCode),
        budget(kAllocationAllowance + kAllocationPerFileByte * file.Size()) {}

  // Reads everything after the signature. Returns true when the parse used
  // exactly the bytes of the file (no short read, nothing left over).
  bool Run();

  bool shortRead = false;
  uint32_t textilesAt = 0;  // TR1-TR3: where the 8-bit textiles start
  // A room stated more geometry than any game room holds: together with a
  // parse that does not end with the file, the sign of a layout no game uses.
  bool overCapacity = false;

 private:
  template <typename T>
  T Get() {
    T v{};
    Raw(&v, sizeof v);
    return v;
  }
  void Raw(void* dst, size_t n) {
    if (n == 0) return;
    const uint32_t got = f->Read(dst, static_cast<uint32_t>(n));
    if (got != n) shortRead = true;
  }
  // Guards a count before its array is sized, `memBytes` per record in the
  // model: every array is charged to the load's allocation budget.
  void Check(uint64_t count, uint64_t memBytes, const char* section) {
    if (count > 0x7FFFFFFF) Fail(count, section);
    const uint64_t cost = count * memBytes;
    if (cost > budget) Fail(count, section);
    budget -= cost;
  }
  [[noreturn]] void Fail(uint64_t count, const char* section) {
    throw LevelError("damaged level file: the " + std::string(section) + " count " +
                     std::to_string(count) + " at byte " + std::to_string(f->Position()) +
                     " is more than the file can hold");
  }
  // Reads `v.size()` records of `fileBytes` each into the first bytes of each element.
  template <typename T>
  void Records(std::vector<T>& v, size_t fileBytes = sizeof(T)) {
    if (v.empty()) return;
    if (fileBytes == sizeof(T)) {
      Raw(v.data(), v.size() * sizeof(T));
      return;
    }
    for (T& e : v) Raw(&e, fileBytes);
  }
  // A section stated by a 32-bit count.
  template <typename T, typename Sizer>
  void Section32(std::vector<T>& v, Sizer size, const char* name, size_t fileBytes = sizeof(T)) {
    const uint32_t n = Get<uint32_t>();
    Check(n, sizeof(T), name);
    (lv.*size)(static_cast<int32_t>(n));
    Records(v, fileBytes);
  }

  void Header();
  void Tr4TextileChunks();
  Bytes Chunk(uint32_t& size, uint32_t& compressedSize);
  void Rooms();
  void Room(troom& r);
  void TrcRoom(troom& r);
  void Sections();
  uint32_t Tr4SoundMapSize();

  Ttrlevel& lv;
  TZfile* f;
  TZfile levelData;  // TR4: the inflated level data the sections are read from
  int32_t code;
  uint64_t budget;
  uint32_t soundPosition = 0;  // TRC
};

bool LevelReader::Run() {
  Header();
  Rooms();
  Sections();
  if (code == kTRC) {
    // Bytes between the last section and the samples are kept as they are.
    const uint32_t end = f->Position();
    const uint32_t sound = std::min(soundPosition, f->Size());
    if (soundPosition > f->Size()) shortRead = true;
    lv.trcPadding.assign(f->Data() + end, f->Data() + std::max(end, sound));
    f->Seek(sound);
    lv.numSamples = Get<uint32_t>();
    lv.sampleDataSize = f->Remaining();
    lv.SampleData.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
  } else if (code == kTR4) {
    lv.levelDataTail.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
  }
  return !shortRead && f->Remaining() == 0;
}

void LevelReader::Header() {
  if (code <= kTR1Addon || code == kTR2 || code == kTR2Trg || code == kTR3) {
    if (code >= kTR2) {
      Raw(lv.Palette, sizeof lv.Palette);
      Raw(lv.Palette16, sizeof lv.Palette16);
    }
    const uint32_t n = Get<uint32_t>();
    const uint64_t perTextile = code >= kTR2 ? 65536 + 131072 : 65536;
    Check(n, perTextile, "textile");
    lv.numTextiles = static_cast<int32_t>(n);
    lv.textile8Size = n * 65536u;
    lv.SetGauge(30);
    // The textiles are taken out of the file buffer once the file is known
    // to parse (TakeTextiles), so they are never held twice.
    textilesAt = f->Position();
    const uint64_t textileBytes = n * perTextile;
    if (textileBytes > f->Remaining()) shortRead = true;
    f->Seek(static_cast<uint32_t>(std::min<uint64_t>(f->Position() + textileBytes, f->Size())));
    lv.SetGauge(50);
    Raw(lv.unusedHeader, 4);
    return;
  }

  Tr4TextileChunks();
  if (code == kTR4) {
    uint32_t size = 0, compressed = 0;
    Bytes data = Chunk(size, compressed);
    lv.levelDataSize = size;
    lv.levelDataSizeCompressed = compressed;
    lv.numSamples = Get<uint32_t>();
    lv.sampleDataSize = f->Remaining();
    lv.SampleData.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
    // The rest of the level is read from the inflated level data.
    levelData.buffer = std::move(data);
    levelData.size = levelData.capacity = static_cast<uint32_t>(levelData.buffer.size());
    levelData.position = 0;
    f = &levelData;
    budget += kAllocationPerFileByte * levelData.Size();
    lv.SetGauge(50);
    Raw(lv.unusedHeader, 4);
  } else {
    Raw(lv.trcHeader, sizeof lv.trcHeader);
    lv.levelDataSize = Get<uint32_t>();
    lv.levelDataSizeCompressed = Get<uint32_t>();
    soundPosition = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t(f->Position()) + lv.levelDataSize, 0xFFFFFFFFu));
    Raw(lv.unusedHeader, 4);
  }
}

Bytes LevelReader::Chunk(uint32_t& size, uint32_t& compressedSize) {
  size = Get<uint32_t>();
  compressedSize = Get<uint32_t>();
  const uint32_t available = std::min(compressedSize, f->Remaining());
  if (available < compressedSize) shortRead = true;
  Bytes out;
  // The size field only seeds the output; InflateBuffer never grows past
  // what a stream of this length can produce. A damaged stream keeps what
  // was inflated before the damage.
  InflateBuffer(f->Data() + f->Position(), available, size, out);
  f->Seek(f->Position() + available);
  size = static_cast<uint32_t>(out.size());
  return out;
}

void LevelReader::Tr4TextileChunks() {
  lv.textileCounts[0] = Get<uint16_t>();
  lv.textileCounts[1] = Get<uint16_t>();
  lv.textileCounts[2] = Get<uint16_t>();
  lv.textiles32 = Chunk(lv.textiles32Size, lv.textiles32SizeCompressed);
  lv.SetGauge(20);
  lv.textiles16 = Chunk(lv.textiles16Size, lv.textiles16SizeCompressed);
  lv.SetGauge(30);
  lv.texturesMisc = Chunk(lv.texturesMiscSize, lv.texturesMiscSizeCompressed);
  lv.SetGauge(40);
  lv.numTextiles = static_cast<int32_t>(lv.textiles16Size / 131072);
  lv.textile8Size = static_cast<uint32_t>(lv.numTextiles) * 65536u;
}

void LevelReader::Rooms() {
  uint32_t count;
  if (code == kTRC) {
    count = Get<uint32_t>() & 0xFFFF;
    Check(count, sizeof(troom), "room");
  } else {
    count = Get<uint16_t>();
    Check(count, sizeof(troom), "room");
  }
  lv.SetRoomCount(static_cast<uint16_t>(count));
  lv.ForEachRoomWithGauge([&](troom& r) {
    if (code == kTRC) {
      TrcRoom(r);
    } else {
      Room(r);
    }
  });
}

void LevelReader::Room(troom& r) {
  r.x = Get<int32_t>();
  r.z = Get<int32_t>();
  r.yBottom = Get<int32_t>();
  r.yTop = Get<int32_t>();
  r.numDataWords = Get<uint32_t>();

  const bool tr1 = code <= kTR1Addon;
  uint16_t n = Get<uint16_t>();
  Check(n, 48, "room vertex");
  r.SetVertexCount(n);
  if (tr1) {
    Records(r.vertices8);
    for (size_t i = 0; i < n; ++i) {
      const RoomVertex8& a = r.vertices8[i];
      r.vertices12[i] = RoomVertex12{a.x, a.y, a.z, a.lighting, 0x0010, 0x3DEF};
    }
  } else {
    Records(r.vertices12);
    for (size_t i = 0; i < n; ++i) {
      const RoomVertex12& a = r.vertices12[i];
      r.vertices8[i] = RoomVertex8{a.x, a.y, a.z, a.lighting1};
    }
  }

  if (n > kMaxRoomVertices) overCapacity = true;
  n = Get<uint16_t>();
  if (n > kMaxRoomRectangles) overCapacity = true;
  Check(n, 22, "room rectangle");
  r.SetRectangleCount(n);
  Records(r.rectangles10);
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.rectangles12[i], &r.rectangles10[i], 10);

  n = Get<uint16_t>();
  if (n > kMaxRoomTriangles) overCapacity = true;
  Check(n, 18, "room triangle");
  r.SetTriangleCount(n);
  Records(r.triangles8);
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.triangles10[i], &r.triangles8[i], 8);

  n = Get<uint16_t>();
  Check(n, 4, "room sprite");
  r.SetSpriteCount(n);
  Records(r.sprites);

  n = Get<uint16_t>();
  Check(n, 32, "portal");
  r.SetPortalCount(n);
  Records(r.portals);

  const uint16_t nz = Get<uint16_t>(), nx = Get<uint16_t>();
  if (uint32_t(nz) * nx > kMaxPlausibleSectors) overCapacity = true;
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  Records(r.sectors);

  Raw(r.ambient1, 2);
  if (code >= kTR2) r.ambient2 = Get<uint16_t>();
  if (code == kTR2 || code == kTR2Trg) r.lightMode = Get<uint16_t>();

  n = Get<uint16_t>();
  Check(n, 176, "room light");
  r.SetLightCount(n);
  if (tr1) {
    Records(r.lights18);
  } else if (code == kTR4) {
    Records(r.lights46);
  } else {
    Records(r.lights24);
  }

  n = Get<uint16_t>();
  Check(n, 38, "room static");
  r.SetStaticCount(n);
  if (tr1) {
    Records(r.statics18);
  } else {
    Records(r.statics20);
  }

  r.alternateRoom = Get<int16_t>();
  r.flags = Get<uint16_t>();
  if (code == kTR3 || code == kTR4) {
    Raw(r.waterReverb, 2);
    r.alternateGroup = Get<uint8_t>();
  }
}

void LevelReader::TrcRoom(troom& r) {
  const uint32_t start = f->Position();
  uint8_t head[216] = {};
  Raw(head, sizeof head);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, head + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, head + at, 2);
    return v;
  };
  r.roomDataSize = u32(4);
  r.endSDOffset = u32(12);
  r.startSDOffset = u32(16);
  r.separator1 = u32(20);
  r.endPortalOffset = u32(24);
  r.x = static_cast<int32_t>(u32(28));
  r.roomY = static_cast<int32_t>(u32(32));
  r.z = static_cast<int32_t>(u32(36));
  r.yBottom = static_cast<int32_t>(u32(40));
  r.yTop = static_cast<int32_t>(u32(44));
  const uint16_t nz = u16(48), nx = u16(50);
  r.roomColour = u32(52);
  const uint16_t lights = u16(56), statics = u16(58);
  std::memcpy(r.reverbWater, head + 60, 4);
  r.filler1 = u32(64);
  r.filler2 = u32(68);
  r.alternateRoom = static_cast<int16_t>(u16(84));
  r.flags = u16(86);
  std::memcpy(r.trcFlagsTail, head + 88, 2);
  std::memcpy(r.roomPosBlock, head + 104, 16);
  r.nullRoomMarker = u32(136);
  r.numRoomTriangles = u32(144);
  r.numRoomRectangles = u32(148);
  r.separator2 = u32(152);
  r.lightDataSize = u32(156);
  r.numLights2 = u32(160);
  const uint32_t fogBulbs = u32(164);
  r.roomYTop = u32(168);
  r.roomYBottom = u32(172);
  const uint32_t layerCount = u32(176);
  r.layerOffset = u32(180);
  r.verticesOffset = u32(184);
  r.polyOffset = u32(188);
  r.polyOffset2 = u32(192);
  r.vertexDataSize = u32(196);
  const uint64_t end = uint64_t(start) + 8 + r.roomDataSize;

  Check(lights, 176, "room light");
  r.SetLightCount(lights);
  Records(r.lights88);
  Check(fogBulbs, 36, "fog bulb");
  r.SetFogBulbCount(fogBulbs);
  Records(r.fogBulbs);
  if (uint32_t(nz) * nx > kMaxPlausibleSectors || layerCount > 0xFFFF) overCapacity = true;
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  Records(r.sectors);
  const uint16_t portals = Get<uint16_t>();
  Check(portals, 32, "portal");
  r.SetPortalCount(portals);
  Records(r.portals);
  Get<uint16_t>();
  Check(statics, 38, "room static");
  r.SetStaticCount(statics);
  Records(r.statics20);

  r.SetVertexCount(0);
  r.SetRectangleCount(0);
  r.SetTriangleCount(0);
  r.SetSpriteCount(0);
  Check(layerCount, 56 + 3 * sizeof(std::vector<int>), "room layer");
  r.SetLayerCount(static_cast<int32_t>(layerCount));
  Records(r.layers);
  uint32_t triangleSum = 0;
  for (size_t k = 0; k < r.layers.size(); ++k) {
    const RoomLayer& layer = r.layers[k];
    Check(layer.numRectangles, 12, "layer rectangle");
    r.layerBlocks.rectangles[k].resize(layer.numRectangles);
    Check(layer.numTriangles, 10, "layer triangle");
    r.layerBlocks.triangles[k].resize(layer.numTriangles);
    triangleSum += layer.numTriangles;
    Records(r.layerBlocks.rectangles[k]);
    Records(r.layerBlocks.triangles[k]);
  }
  if (triangleSum & 1) Get<uint16_t>();
  for (size_t k = 0; k < r.layers.size(); ++k) {
    const uint16_t vertices = static_cast<uint16_t>(r.layers[k].numVertices & 0xFFFF);
    Check(vertices, 28, "layer vertex");
    r.layerBlocks.vertices[k].resize(vertices);
    Records(r.layerBlocks.vertices[k]);
  }
  lv.MergeTrcLayers(r);

  PatchFirstTrcLayer(r);

  r.trailingBytes = static_cast<int32_t>(static_cast<int64_t>(end) - f->Position());
  if (end > f->Size()) shortRead = true;
  f->Seek(static_cast<uint32_t>(std::min<uint64_t>(end, f->Size())));
}

uint32_t LevelReader::Tr4SoundMapSize() {
  // The sound map is followed by the sound details and the sample indices,
  // which end the level data (but for a short tail). The size whose chain
  // fits, preferring one whose sample index count matches the samples.
  const uint64_t at = f->Position();
  uint32_t fitting = 0;
  for (uint32_t size : kTr4SoundMapSizes) {
    bool ok = true;
    const uint64_t details = PeekLE32(*f, at + size, ok);
    const uint64_t indicesAt = at + size + 4 + details * 8;
    const uint64_t indices = PeekLE32(*f, indicesAt, ok);
    if (!ok || indicesAt + 4 + indices * 4 > f->Size()) continue;
    if (indices == lv.numSamples) return size;
    if (fitting == 0) fitting = size;
  }
  return fitting != 0 ? fitting : kTr4SoundMapSizes[0];
}

void LevelReader::Sections() {
  Ttrlevel& l = lv;
  Section32(l.floorData, &Ttrlevel::SetFloorDataCount, "floor data");
  Section32(l.meshData, &Ttrlevel::SetMeshDataCount, "mesh data");
  Section32(l.meshPointers, &Ttrlevel::SetMeshPointerCount, "mesh pointer");

  {
    const uint32_t n = Get<uint32_t>();
    const bool long40 = code >= kTR4;
    Check(n, 40, "animation");
    l.SetAnimationCount(static_cast<int32_t>(n));
    if (long40) {
      Records(l.animations);
    } else {
      for (Animation& a : l.animations) {
        Raw(a.raw, 16);
        Raw(a.raw + 24, 16);
      }
    }
  }
  Section32(l.stateChanges, &Ttrlevel::SetStateChangeCount, "state change");
  Section32(l.animDispatches, &Ttrlevel::SetAnimDispatchCount, "anim dispatch");
  Section32(l.animCommands, &Ttrlevel::SetAnimCommandCount, "anim command");
  Section32(l.meshTrees, &Ttrlevel::SetMeshTreeCount, "mesh tree");
  Section32(l.frames, &Ttrlevel::SetFrameCount, "frame");
  Section32(l.moveables, &Ttrlevel::SetMoveableCount, "moveable", code == kTRC ? 20 : 18);
  Section32(l.staticMeshes, &Ttrlevel::SetStaticMeshCount, "static mesh");

  auto objectTextures = [&] {
    const uint32_t n = Get<uint32_t>();
    Check(n, sizeof(ObjectTexture), "object texture");
    l.SetObjectTextureCount(static_cast<int32_t>(n));
    for (ObjectTexture& t : l.objectTextures) {
      t.attribute = Get<uint16_t>();
      t.textile = Get<uint16_t>();
      if (code >= kTR4) t.flags = Get<uint16_t>();
      Raw(t.corners, 16);
      t.AnimRange = 0;
      if (code >= kTR4) Raw(t.sourceWords, 16);
      if (code == kTRC) t.trcFiller = Get<uint16_t>();
    }
  };
  if (code <= kTR2Trg) objectTextures();
  if (code == kTR4) Raw(l.sprMarker, 3);
  if (code == kTRC) Raw(l.sprMarker, 4);
  Section32(l.spriteTextures, &Ttrlevel::SetSpriteTextureCount, "sprite texture");
  Section32(l.spriteSequences, &Ttrlevel::SetSpriteSequenceCount, "sprite sequence");
  if (code == kTR1Addon) Raw(l.Palette, sizeof l.Palette);
  Section32(l.cameras, &Ttrlevel::SetCameraCount, "camera");
  if (code >= kTR4) Section32(l.flybyCameras, &Ttrlevel::SetFlybyCameraCount, "flyby camera");
  Section32(l.soundSources, &Ttrlevel::SetSoundSourceCount, "sound source");
  {
    const uint32_t n = Get<uint32_t>();
    const bool tr1 = code <= kTR1Addon;
    // The box count also sizes the zone arrays: six or ten words per box.
    Check(n, 28 + 20, "box");
    l.SetBoxCount(static_cast<int32_t>(n));
    if (tr1) {
      Records(l.boxes1);
    } else {
      Records(l.boxes2);
    }
    Section32(l.overlaps, &Ttrlevel::SetOverlapCount, "overlap");
    l.SetZoneCount(l.numBoxes);
    static constexpr int kTr1Zones[] = {0, 1, 4, 5, 6, 9};
    if (tr1) {
      for (int z : kTr1Zones) Records(l.zones[z]);
    } else {
      for (auto& z : l.zones) Records(z);
    }
  }
  Section32(l.animatedTextures, &Ttrlevel::SetAnimatedTextureCount, "animated texture");
  l.SetGauge(85);
  if (code == kTR4) Raw(l.texMarker, 4);
  if (code == kTRC) Raw(l.texMarker, 5);
  if (code >= kTR3) objectTextures();
  l.SetGauge(90);

  {
    const uint32_t n = Get<uint32_t>();
    const bool tr1 = code <= kTR1Addon;
    Check(n, 46, "item");
    l.SetItemCount(static_cast<int32_t>(n));
    if (tr1) {
      Records(l.items1);
      l.SyncItemsFrom1();
    } else {
      Records(l.items2);
      l.SyncItemsFrom2();
    }
  }
  if (code <= kTR3) Raw(l.LightMap, sizeof l.LightMap);
  if (code == kTR1) Raw(l.Palette, sizeof l.Palette);
  if (code <= kTR3) {
    const uint16_t n = Get<uint16_t>();
    Check(n, 16, "cinematic frame");
    l.SetAiObjectCount(n);
    Records(l.cinematicFrames);
  } else {
    Section32(l.aiObjects, &Ttrlevel::SetAiObjectCount, "AI object");
  }
  {
    const uint16_t n = Get<uint16_t>();
    l.SetDemoDataCount(n);
    Records(l.demoData);
  }
  uint32_t mapSize = code <= kTR1Addon ? 512 : code == kTRC ? 900 : 740;
  if (code == kTR4) mapSize = Tr4SoundMapSize();
  l.SoundMap.assign(mapSize, 0);
  Raw(l.SoundMap.data(), mapSize);
  Section32(l.soundDetails, &Ttrlevel::SetSoundDetailCount, "sound detail");
  if (code <= kTR1Addon) {
    const uint32_t n = Get<uint32_t>();
    Check(n, 1, "sample data");
    l.sampleDataSize = n;
    l.SampleData.assign(n, 0);
    Raw(l.SampleData.data(), n);
  }
  Section32(l.sampleIndices, &Ttrlevel::SetSampleIndexCount, "sample index");
}

namespace {

// Moves the TR1-TR3 textiles out of the file buffer: the last block takes
// the buffer itself (moved down to its start), the 8-bit block of TR2/TR3 is
// copied. Blocks cut short by the end of the file are zero-filled.
void TakeTextiles(Ttrlevel& l, TZfile& file, uint32_t at) {
  const size_t size8 = l.textile8Size;
  const size_t size16 = l.LevelVersion >= kTR2 ? size_t(l.numTextiles) * 131072 : 0;
  Bytes& buffer = file.buffer;
  const size_t have = file.Size();
  auto available = [&](size_t from, size_t n) {
    return from < have ? std::min(n, have - from) : 0;
  };
  auto steal = [&](size_t from, size_t n) {
    const size_t a = available(from, n);
    if (a) std::memmove(buffer.data(), buffer.data() + from, a);
    buffer.resize(a);
    buffer.resize(n, 0);
    Bytes out = std::move(buffer);
    buffer.clear();
    file.size = file.capacity = file.position = 0;
    return out;
  };
  if (size16 == 0) {
    l.textiles8 = steal(at, size8);
    return;
  }
  const size_t a8 = available(at, size8);
  l.textiles8.assign(buffer.data() + at, buffer.data() + at + a8);
  l.textiles8.resize(size8, 0);
  l.textiles16 = steal(at + size8, size16);
}

}  // namespace

uint8_t Ttrlevel::Load(const std::string& fileName) {
  SetGauge(0);
  if (LoadedMarker) SetGauge(10);
  if (!FileExists(fileName)) {
    SetGauge(0);
    return 1;
  }
  TZfile file;
  file.Assign(fileName);
  try {
    file.OpenRead(1);
    return LoadFrom(file, fileName);
  } catch (...) {
    SetGauge(0);
    throw;
  }
}

uint8_t Ttrlevel::LoadFromMemory(const uint8_t* data, size_t length, const std::string& fileName) {
  SetGauge(0);
  TZfile file;
  file.OpenMemory(data, length);
  try {
    return LoadFrom(file, fileName);
  } catch (...) {
    SetGauge(0);
    throw;
  }
}

uint8_t Ttrlevel::LoadFrom(TZfile& file, const std::string& fileName) {
  uint32_t signature = 0;
  if (file.Read(&signature, 4) != 4 || !IsKnownSignature(signature)) {
    SetGauge(0);
    return 2;
  }
  const int32_t named = DecideLevelVersion(signature, fileName);

  // True when the file parsed exactly in `code`'s layout. A parse that does
  // not end with the file is still taken (a truncated file) unless it also
  // met rooms larger than any game has, which a wrong layout produces.
  uint32_t textilesAt = 0;
  auto parse = [&](int32_t code, Ttrlevel& out) {
    out.gauge = gauge;
    out.fileVersion = signature;
    out.LevelVersion = code;
    out.LoadedMarker = true;
    file.Seek(4);
    LevelReader reader(out, file, code);
    const bool exact = reader.Run();
    textilesAt = reader.textilesAt;
    if (!exact && reader.overCapacity) {
      throw LevelError(
          "damaged level file: rooms larger than any game holds, and the file does "
          "not end where its sections do");
    }
    return exact;
  };

  Ttrlevel fresh;
  bool exact = false;
  std::string firstError;
  try {
    exact = parse(named, fresh);
  } catch (const LevelError& e) {
    firstError = e.what();
  }
  if (!exact && (named == kTR1 || named == kTR1Addon)) {
    // A first-game file may use the other palette position than its name
    // says; take that layout only when the file parses exactly in it.
    Ttrlevel other;
    bool otherExact = false;
    try {
      otherExact = parse(named == kTR1 ? kTR1Addon : kTR1, other);
    } catch (const LevelError&) {
    }
    if (otherExact) {
      fresh = std::move(other);
      fresh.tr1LayoutFromContent = true;
      firstError.clear();
    } else if (!firstError.empty()) {
      throw LevelError(firstError + " (the file follows no known first-game layout)");
    }
  }
  if (!firstError.empty()) throw LevelError(firstError);
  if (fresh.LevelVersion <= kTR3) TakeTextiles(fresh, file, textilesAt);

  std::memcpy(fresh.filePaletteEntry0, fresh.Palette, 3);
  fresh.Palette[0] = 255;
  fresh.Palette[1] = 0;
  fresh.Palette[2] = 255;
  fresh.MarkAnimatedTextures();
  fresh.gauge = gauge;
  *this = std::move(fresh);
  SetGauge(100);
  SetGauge(0);
  return 0;
}

}  // namespace ruvik
