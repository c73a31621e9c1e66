// Reading a level file of any generation into the model.
//
// The file is parsed into a fresh model that replaces the current one only
// when the whole file has been read, so a failed load keeps the earlier level.
// Every count is cut to the records that begin before the end of the file, so
// nothing the file does not hold is created; each cut, short read or damaged
// chunk goes into the model's damage report. A file whose parse meets rooms
// larger than any game holds ends the load with a LevelError, and every array
// is still charged to one allocation budget per load.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "level/side_by_side.h"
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

// Exists at all (a folder too, which OpenRead then refuses in words).
bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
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
  LevelReader(Ttrlevel& level, TZfile& file, int32_t generation)
      : lv(level),
        f(&file),
        code(generation),
        budget(kAllocationAllowance + kAllocationPerFileByte * file.Size()) {}

  // Reads everything after the signature. Returns true when the parse used
  // exactly the bytes of the file (nothing cut, damaged or left over).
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
    const uint32_t at = f->Position();
    const uint32_t got = f->Read(dst, static_cast<uint32_t>(n));
    if (got != n) {
      shortRead = true;
      if (!endReported) Report(DamageEntry::Kind::kCut, section, "bytes", n, got, at);
      endReported = true;
    }
  }
  void Report(DamageEntry::Kind kind, const std::string& what, const char* unit, uint64_t stated,
              uint64_t held, uint64_t offset) {
    DamageEntry e;
    e.kind = kind;
    e.section = what;
    e.unit = unit;
    e.stated = stated;
    e.held = held;
    e.offset = offset;
    e.inLevelData = f == &levelData;
    lv.damage.Add(std::move(e));
  }
  // Cuts `count` records of `fileBytes` each to those that begin before the
  // end of the file (the last one may be cut short), reporting a cut.
  // `countAt` is where the count stands.
  uint64_t Fit(uint64_t count, uint64_t fileBytes, const std::string& what, uint64_t countAt,
               const char* unit = "records") {
    if (fileBytes == 0 || count == 0) return count;
    const uint64_t remaining = f->Remaining();
    const uint64_t held = std::min<uint64_t>(count, (remaining + fileBytes - 1) / fileBytes);
    if (held < count) {
      shortRead = true;
      if (!endReported || remaining > 0)
        Report(DamageEntry::Kind::kCut, what, unit, count, held, countAt);
      endReported = true;
    }
    return held;
  }
  // Reads a 32-bit (or 16-bit) count and cuts it to what the file holds.
  template <typename Count>
  uint64_t Count32(uint64_t fileBytes, const char* what) {
    section = what;
    const uint32_t at = f->Position();
    return Fit(Get<Count>(), fileBytes, what, at);
  }
  // Guards a count before its array is sized, `memBytes` per record in the
  // model: every array is charged to the load's allocation budget.
  void Check(uint64_t count, uint64_t memBytes, const char* what) {
    if (count > 0x7FFFFFFF) Fail(count, what);
    const uint64_t cost = count * memBytes;
    if (cost > budget) Fail(count, what);
    budget -= cost;
  }
  [[noreturn]] void Fail(uint64_t count, const char* what) {
    throw LevelError("damaged level file: the " + std::string(what) + " count " +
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
    const uint64_t n = Count32<uint32_t>(fileBytes, name);
    Check(n, sizeof(T), name);
    (lv.*size)(static_cast<int32_t>(n));
    Records(v, fileBytes);
  }

  // A compressed chunk of a TR4/TRC file. Its fields are read in file order;
  // the chunks are then inflated together (InflateChunks), and what they
  // hold is taken into the model in file order again (TakeChunk).
  struct PendingChunk {
    const char* what = "";
    uint32_t at = 0;  // where its size fields stand
    uint32_t* size = nullptr;
    uint32_t* compressedSize = nullptr;
    PackedChunk* packed = nullptr;
    Bytes* target = nullptr;
    uint32_t streamAt = 0;
    uint32_t available = 0;  // the stream bytes the file holds
    bool cut = false;
    size_t reportAt = 0;  // where its damage, if any, stands in the report
    Bytes out;
    InflateResult result = InflateResult::kDamaged;
    uint64_t hash = 0;
  };

  void Header();
  void Chunks();
  void ChunkFields(PendingChunk& c);
  void InflateChunks(std::vector<PendingChunk>& chunks) const;
  void TakeChunk(PendingChunk& c, size_t& inserted);
  void Rooms();
  void Room(troom& r);
  void Sectors(troom& r, const std::string& name);
  void TrcRoom(troom& r, const std::string& name);
  void Sections();
  uint32_t Tr4SoundMapSize();

  Ttrlevel& lv;
  TZfile* f;
  TZfile levelData;      // TR4: the inflated level data the sections are read from
  Bytes levelDataBytes;  // TR4: the level data chunk until it moves into levelData
  int32_t code;
  uint64_t budget;
  uint32_t soundPosition = 0;      // TRC
  std::string section = "header";  // where reads are, for the report
  bool endReported = false;        // the report already says where the file ends
};

bool LevelReader::Run() {
  Header();
  Rooms();
  Sections();
  if (code == kTRC) {
    // Bytes between the last section and the samples are kept as they are.
    const uint32_t end = f->Position();
    const uint32_t sound = std::min(soundPosition, f->Size());
    if (soundPosition > f->Size()) {
      shortRead = true;
      if (!endReported) {
        const uint32_t levelDataAt = soundPosition - lv.levelDataSize;  // after its size fields
        Report(DamageEntry::Kind::kCut, "level data", "bytes", lv.levelDataSize,
               f->Size() - std::min(f->Size(), levelDataAt), levelDataAt);
      }
      endReported = true;
    }
    section = "samples";
    lv.trcPadding.assign(f->Data() + end, f->Data() + std::max(end, sound));
    f->Seek(sound);
    lv.numSamples = Get<uint32_t>();
    lv.sampleDataSize = f->Remaining();
    lv.SampleData.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
  } else if (code == kTR4) {
    lv.levelDataTail.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
  } else if (f->Remaining() > 0) {
    Report(DamageEntry::Kind::kExtraBytes, "end of the file", "bytes", 0, f->Remaining(),
           f->Position());
  }
  return !shortRead && lv.damage.empty();
}

void LevelReader::Header() {
  if (code <= kTR1Addon || code == kTR2 || code == kTR2Trg || code == kTR3) {
    if (code >= kTR2) {
      Raw(lv.Palette, sizeof lv.Palette);
      Raw(lv.Palette16, sizeof lv.Palette16);
    }
    const uint64_t perTextile = code >= kTR2 ? 65536 + 131072 : 65536;
    const uint64_t n = Count32<uint32_t>(perTextile, "textiles");
    Check(n, perTextile, "textile");
    lv.numTextiles = static_cast<int32_t>(n);
    lv.textile8Size = static_cast<uint32_t>(n * 65536u);
    lv.SetGauge(30);
    // The textiles are taken out of the file buffer once the file is known
    // to parse (TakeTextiles), so they are never held twice.
    textilesAt = f->Position();
    const uint64_t textileBytes = n * perTextile;
    if (textileBytes > f->Remaining()) shortRead = true;
    f->Seek(static_cast<uint32_t>(std::min<uint64_t>(f->Position() + textileBytes, f->Size())));
    lv.SetGauge(50);
    section = "header";
    Raw(lv.unusedHeader, 4);
    return;
  }

  Chunks();
  if (code == kTR4) {
    section = "samples";
    lv.numSamples = Get<uint32_t>();
    lv.sampleDataSize = f->Remaining();
    lv.SampleData.assign(f->Data() + f->Position(), f->Data() + f->Size());
    f->Seek(f->Size());
    // The rest of the level is read from the inflated level data.
    endReported = false;
    levelData.buffer = std::move(levelDataBytes);
    levelData.size = levelData.capacity = static_cast<uint32_t>(levelData.buffer.size());
    levelData.position = 0;
    f = &levelData;
    budget += kAllocationPerFileByte * levelData.Size();
    lv.SetGauge(50);
    section = "level data";
    Raw(lv.unusedHeader, 4);
  } else {
    section = "level data header";
    Raw(lv.trcHeader, sizeof lv.trcHeader);
    lv.levelDataSize = Get<uint32_t>();
    lv.levelDataSizeCompressed = Get<uint32_t>();
    soundPosition = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t(f->Position()) + lv.levelDataSize, 0xFFFFFFFFu));
    Raw(lv.unusedHeader, 4);
  }
}

void LevelReader::Chunks() {
  lv.textileCounts[0] = Get<uint16_t>();
  lv.textileCounts[1] = Get<uint16_t>();
  lv.textileCounts[2] = Get<uint16_t>();
  std::vector<PendingChunk> chunks(code == kTR4 ? 4 : 3);
  auto chunk = [](const char* what, uint32_t& size, uint32_t& compressedSize, PackedChunk& packed,
                  Bytes& target) {
    PendingChunk c;
    c.what = what;
    c.size = &size;
    c.compressedSize = &compressedSize;
    c.packed = &packed;
    c.target = &target;
    return c;
  };
  chunks[0] = chunk("32-bit textile chunk", lv.textiles32Size, lv.textiles32SizeCompressed,
                    lv.textiles32Packed, lv.textiles32);
  chunks[1] = chunk("16-bit textile chunk", lv.textiles16Size, lv.textiles16SizeCompressed,
                    lv.textiles16Packed, lv.textiles16);
  chunks[2] = chunk("misc textile chunk", lv.texturesMiscSize, lv.texturesMiscSizeCompressed,
                    lv.texturesMiscPacked, lv.texturesMisc);
  if (code == kTR4) {
    chunks[3] = chunk("level data chunk", lv.levelDataSize, lv.levelDataSizeCompressed,
                      lv.levelDataPacked, levelDataBytes);
  }
  for (PendingChunk& c : chunks) ChunkFields(c);
  lv.SetGauge(20);
  InflateChunks(chunks);
  lv.SetGauge(40);
  size_t inserted = 0;
  for (PendingChunk& c : chunks) TakeChunk(c, inserted);
  lv.numTextiles = static_cast<int32_t>(lv.textiles16Size / 131072);
  lv.textile8Size = static_cast<uint32_t>(lv.numTextiles) * 65536u;
}

void LevelReader::ChunkFields(PendingChunk& c) {
  section = c.what;
  c.at = f->Position();
  // A chunk whose size fields the file does not hold is cut, not damaged.
  const bool fieldsCut = f->Remaining() < 8;
  *c.size = Get<uint32_t>();
  *c.compressedSize = Get<uint32_t>();
  c.streamAt = f->Position();
  c.available = std::min(*c.compressedSize, f->Remaining());
  c.cut = fieldsCut || c.available < *c.compressedSize;
  if (c.cut) {
    shortRead = true;
    if (!endReported) {
      Report(DamageEntry::Kind::kCut, c.what, "compressed bytes", *c.compressedSize, c.available,
             c.at);
    }
    endReported = true;
  }
  f->Seek(f->Position() + c.available);
  c.reportAt = lv.damage.entries.size();
}

void LevelReader::InflateChunks(std::vector<PendingChunk>& chunks) const {
  const uint8_t* data = f->Data();
  auto inflate = [data](PendingChunk& c) {
    // The size field only seeds the output; the inflate never grows past
    // what a stream of this length can produce, nor past the bound. A
    // damaged stream keeps what was inflated before the damage.
    c.result = InflateBounded(data + c.streamAt, c.available, *c.size, kMaxInflatedContent, c.out);
    if (c.result == InflateResult::kOk && !c.cut && c.out.size() == *c.size)
      c.hash = ContentHash(c.out.data(), c.out.size());
  };
  // The chunks are independent: this thread and one worker take them,
  // largest first.
  std::vector<PendingChunk*> order;
  uint64_t total = 0;
  for (PendingChunk& c : chunks) {
    order.push_back(&c);
    total += std::min<uint64_t>(*c.size, MaxInflatedSize(c.available));
  }
  std::stable_sort(order.begin(), order.end(), [](const PendingChunk* a, const PendingChunk* b) {
    return *a->size > *b->size;
  });
  RunSideBySide(
      order.size(), [&](size_t k) { inflate(*order[k]); }, total >= kSideBySideFrom);
  // A few megabytes of file may hold gigabytes of compressed zeros: no level
  // extends that far.
  uint64_t inflated = 0;
  bool tooLarge = false;
  for (const PendingChunk& c : chunks) {
    inflated += c.out.size();
    tooLarge = tooLarge || c.result == InflateResult::kTooLarge;
  }
  if (tooLarge || inflated > kMaxInflatedContent) {
    throw LevelError("damaged level file: its compressed chunks inflate to more than " +
                     std::to_string(kMaxInflatedContent >> 20) + " MiB, more than any level holds");
  }
}

void LevelReader::TakeChunk(PendingChunk& c, size_t& inserted) {
  const bool clean = c.result == InflateResult::kOk && !c.cut && c.out.size() == *c.size;
  if (!clean && !c.cut) {
    shortRead = true;
    // Reported where reading the chunks in turn would have put it.
    DamageEntry e;
    e.kind = DamageEntry::Kind::kDamagedChunk;
    e.section = c.what;
    e.unit = "bytes";
    e.stated = *c.size;
    e.held = c.out.size();
    e.offset = c.at;
    DamageReport& report = lv.damage;
    if (report.entries.size() < DamageReport::kMaxEntries) {
      report.entries.insert(
          report.entries.begin() + static_cast<std::ptrdiff_t>(c.reportAt + inserted),
          std::move(e));
      ++inserted;
    } else {
      ++report.dropped;
    }
  }
  PackedChunk& packed = *c.packed;
  packed = PackedChunk();
  if (clean) {
    // Kept so that an unchanged chunk is written back as it was; the file's
    // bytes are attached to it when the load is complete.
    packed.offset = c.streamAt;
    packed.length = c.available;
    packed.statedSize = *c.size;
    packed.contentSize = c.out.size();
    packed.contentHash = c.hash;
  }
  *c.size = static_cast<uint32_t>(c.out.size());
  *c.target = std::move(c.out);
}

void LevelReader::Rooms() {
  section = "rooms";
  const uint32_t countAt = f->Position();
  const uint32_t count = code == kTRC ? Get<uint32_t>() & 0xFFFF : Get<uint16_t>();
  // Rooms are created one by one while they begin before the end of the
  // file; the count is cut to those.
  lv.SetRoomCount(0);
  double sum = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (f->Remaining() == 0) {
      shortRead = endReported = true;
      Report(DamageEntry::Kind::kCut, "rooms", "rooms", count, k, countAt);
      break;
    }
    Check(1, sizeof(troom), "room");
    lv.rooms.emplace_back();
    lv.numRooms = static_cast<uint16_t>(lv.rooms.size());
    const std::string name = "room " + std::to_string(k);
    section = name;
    if (code == kTRC) {
      TrcRoom(lv.rooms.back(), name);
    } else {
      Room(lv.rooms.back());
    }
    sum += 30.0 / count;
    lv.SetGauge(50 + static_cast<int>(sum));
  }
  lv.SetGauge(80);
}

void LevelReader::Room(troom& r) {
  const std::string& name = section;
  r.x = Get<int32_t>();
  r.z = Get<int32_t>();
  r.yBottom = Get<int32_t>();
  r.yTop = Get<int32_t>();
  r.numDataWords = Get<uint32_t>();

  const bool tr1 = code <= kTR1Addon;
  // A 16-bit count of the room, cut to what the file holds.
  // More geometry than any game room holds marks a layout no game uses.
  auto count16 = [&](uint64_t fileBytes, const char* what, uint32_t capacity = 0xFFFF) {
    const uint32_t at = f->Position();
    const uint16_t stated = Get<uint16_t>();
    if (stated > capacity) overCapacity = true;
    return static_cast<uint16_t>(Fit(stated, fileBytes, name + " " + what, at));
  };
  uint16_t n = count16(tr1 ? 8 : 12, "vertices", kMaxRoomVertices);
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

  n = count16(10, "rectangles", kMaxRoomRectangles);
  Check(n, 22, "room rectangle");
  r.SetRectangleCount(n);
  Records(r.rectangles10);
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.rectangles12[i], &r.rectangles10[i], 10);

  n = count16(8, "triangles", kMaxRoomTriangles);
  Check(n, 18, "room triangle");
  r.SetTriangleCount(n);
  Records(r.triangles8);
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.triangles10[i], &r.triangles8[i], 8);

  n = count16(4, "sprites");
  Check(n, 4, "room sprite");
  r.SetSpriteCount(n);
  Records(r.sprites);

  n = count16(32, "portals");
  Check(n, 32, "portal");
  r.SetPortalCount(n);
  Records(r.portals);

  Sectors(r, name);

  Raw(r.ambient1, 2);
  if (code >= kTR2) r.ambient2 = Get<uint16_t>();
  if (code == kTR2 || code == kTR2Trg) r.lightMode = Get<uint16_t>();

  n = count16(tr1 ? 18 : code == kTR4 ? 46 : 24, "lights");
  Check(n, 176, "room light");
  r.SetLightCount(n);
  if (tr1) {
    Records(r.lights18);
  } else if (code == kTR4) {
    Records(r.lights46);
  } else {
    Records(r.lights24);
  }

  n = count16(tr1 ? 18 : 20, "statics");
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

void LevelReader::Sectors(troom& r, const std::string& name) {
  // Column by column (nz sectors each); columns the file does not reach are
  // not created.
  const uint32_t at = f->Position();
  const uint16_t nz = Get<uint16_t>();
  uint16_t nx = Get<uint16_t>();
  if (uint32_t(nz) * nx > kMaxPlausibleSectors) overCapacity = true;
  if (nz != 0) {
    const uint64_t columns = Fit(nx, uint64_t(nz) * 8, name + " sector columns", at);
    nx = static_cast<uint16_t>(columns);
  }
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  Records(r.sectors);
}

void LevelReader::TrcRoom(troom& r, const std::string& name) {
  const uint32_t start = f->Position();
  uint8_t head[216] = {};
  Raw(head, sizeof head);
  r.trcHead.assign(head, head + sizeof head);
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
  uint16_t nz = u16(48), nx = u16(50);
  r.roomColour = u32(52);
  uint16_t lights = u16(56), statics = u16(58);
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
  uint32_t fogBulbs = u32(164);
  r.roomYTop = u32(168);
  r.roomYBottom = u32(172);
  uint32_t layerCount = u32(176);
  r.layerOffset = u32(180);
  r.verticesOffset = u32(184);
  r.polyOffset = u32(188);
  r.polyOffset2 = u32(192);
  r.vertexDataSize = u32(196);
  const uint64_t end = uint64_t(start) + 8 + r.roomDataSize;
  const uint32_t a = start + 216;
  auto offset = [&] { return f->Position() - std::min(a, f->Position()); };

  lights = static_cast<uint16_t>(Fit(lights, 88, name + " lights", start + 56));
  Check(lights, 176, "room light");
  r.SetLightCount(lights);
  Records(r.lights88);
  fogBulbs = static_cast<uint32_t>(Fit(fogBulbs, 36, name + " fog bulbs", start + 164));
  Check(fogBulbs, 36, "fog bulb");
  r.SetFogBulbCount(fogBulbs);
  Records(r.fogBulbs);
  r.trcLayoutAsRead[1] = offset();
  if (uint32_t(nz) * nx > kMaxPlausibleSectors || layerCount > 0xFFFF) overCapacity = true;
  if (nz != 0)
    nx = static_cast<uint16_t>(Fit(nx, uint64_t(nz) * 8, name + " sector columns", start + 48));
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  Records(r.sectors);
  r.trcLayoutAsRead[0] = offset();
  const uint16_t portals =
      static_cast<uint16_t>(Count32<uint16_t>(32, (name + " portals").c_str()));
  section = name;
  Check(portals, 32, "portal");
  r.SetPortalCount(portals);
  Records(r.portals);
  r.portalSeparator = Get<uint16_t>();
  r.trcLayoutAsRead[2] = offset();
  statics = static_cast<uint16_t>(Fit(statics, 20, name + " statics", start + 58));
  Check(statics, 38, "room static");
  r.SetStaticCount(statics);
  Records(r.statics20);
  r.trcLayoutAsRead[3] = offset();

  r.SetVertexCount(0);
  r.SetRectangleCount(0);
  r.SetTriangleCount(0);
  r.SetSpriteCount(0);
  layerCount = static_cast<uint32_t>(Fit(layerCount, 56, name + " layers", start + 176));
  Check(layerCount, 56 + 3 * sizeof(std::vector<int>), "room layer");
  r.SetLayerCount(static_cast<int32_t>(layerCount));
  Records(r.layers);
  r.trcLayoutAsRead[5] = r.trcLayoutAsRead[6] = offset();
  uint32_t triangleSum = 0;
  for (size_t k = 0; k < r.layers.size(); ++k) {
    RoomLayer& layer = r.layers[k];
    const std::string layerName = name + " layer " + std::to_string(k);
    layer.numRectangles = static_cast<uint16_t>(
        Fit(layer.numRectangles, 12, layerName + " rectangles", a + r.trcLayoutAsRead[3] + 56 * k));
    Check(layer.numRectangles, 12, "layer rectangle");
    r.layerBlocks.rectangles[k].resize(layer.numRectangles);
    Records(r.layerBlocks.rectangles[k]);
    layer.numTriangles = static_cast<uint16_t>(
        Fit(layer.numTriangles, 10, layerName + " triangles", a + r.trcLayoutAsRead[3] + 56 * k));
    Check(layer.numTriangles, 10, "layer triangle");
    r.layerBlocks.triangles[k].resize(layer.numTriangles);
    triangleSum += layer.numTriangles;
    Records(r.layerBlocks.triangles[k]);
  }
  if (triangleSum & 1) r.polygonPadding = Get<uint16_t>();
  r.trcLayoutAsRead[4] = offset();
  for (size_t k = 0; k < r.layers.size(); ++k) {
    RoomLayer& layer = r.layers[k];
    const uint16_t stated = static_cast<uint16_t>(layer.numVertices & 0xFFFF);
    const uint16_t vertices =
        static_cast<uint16_t>(Fit(stated, 28, name + " layer " + std::to_string(k) + " vertices",
                                  a + r.trcLayoutAsRead[3] + 56 * k));
    if (vertices != stated) layer.numVertices = vertices;
    Check(vertices, 28, "layer vertex");
    r.layerBlocks.vertices[k].resize(vertices);
    Records(r.layerBlocks.vertices[k]);
  }
  r.trcLayoutAsRead[7] = offset() - r.trcLayoutAsRead[4];
  r.layersAsRead = r.layers;
  lv.MergeTrcLayers(r);
  PatchFirstTrcLayer(r);
  r.geometryHash = RoomGeometryHash(r);

  const uint32_t contentEnd = f->Position();
  r.trailingBytes = static_cast<int32_t>(static_cast<int64_t>(end) - contentEnd);
  if (end > f->Size()) {
    shortRead = true;
    if (!endReported) {
      Report(DamageEntry::Kind::kCut, name, "bytes", 8 + uint64_t(r.roomDataSize),
             f->Size() - start, start);
    }
    endReported = true;
  } else if (end < contentEnd) {
    shortRead = true;
    Report(DamageEntry::Kind::kRoomOverlap, name, "bytes", r.roomDataSize, contentEnd - start - 8,
           start);
  }
  if (end > contentEnd) {
    r.trailing.assign(f->Data() + contentEnd, f->Data() + std::min<uint64_t>(end, f->Size()));
  }
  f->Seek(static_cast<uint32_t>(std::min<uint64_t>(end, f->Size())));
}

uint32_t LevelReader::Tr4SoundMapSize() {
  // The sound map is followed by the sound details and the sample indices,
  // which end the level data (but for a short tail). Of the sizes whose
  // chain fits, the one that leaves the shortest tail wins, then one whose
  // sample index count matches the samples, then the retail size. A saved
  // level ends its chain where it was read, so a reload takes the same size.
  const uint64_t at = f->Position();
  uint32_t best = kTr4SoundMapSizes[0];
  uint64_t bestTail = UINT64_MAX;
  bool bestMatch = false;
  for (uint32_t size : kTr4SoundMapSizes) {
    bool ok = true;
    const uint64_t details = PeekLE32(*f, at + size, ok);
    const uint64_t indicesAt = at + size + 4 + details * 8;
    const uint64_t indices = PeekLE32(*f, indicesAt, ok);
    const uint64_t end = indicesAt + 4 + indices * 4;
    if (!ok || end > f->Size()) continue;
    const uint64_t tail = f->Size() - end;
    const bool match = indices == lv.numSamples;
    if (tail < bestTail || (tail == bestTail && match && !bestMatch)) {
      best = size;
      bestTail = tail;
      bestMatch = match;
    }
  }
  return best;
}

void LevelReader::Sections() {
  Ttrlevel& l = lv;
  Section32(l.floorData, &Ttrlevel::SetFloorDataCount, "floor data");
  Section32(l.meshData, &Ttrlevel::SetMeshDataCount, "mesh data");
  Section32(l.meshPointers, &Ttrlevel::SetMeshPointerCount, "mesh pointers");

  {
    const bool long40 = code >= kTR4;
    const uint64_t n = Count32<uint32_t>(long40 ? 40 : 32, "animations");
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
  Section32(l.stateChanges, &Ttrlevel::SetStateChangeCount, "state changes");
  Section32(l.animDispatches, &Ttrlevel::SetAnimDispatchCount, "anim dispatches");
  Section32(l.animCommands, &Ttrlevel::SetAnimCommandCount, "anim commands");
  Section32(l.meshTrees, &Ttrlevel::SetMeshTreeCount, "mesh trees");
  Section32(l.frames, &Ttrlevel::SetFrameCount, "frames");
  Section32(l.moveables, &Ttrlevel::SetMoveableCount, "moveables", code == kTRC ? 20 : 18);
  Section32(l.staticMeshes, &Ttrlevel::SetStaticMeshCount, "static meshes");

  auto objectTextures = [&] {
    const uint64_t n = Count32<uint32_t>(code == kTRC   ? 40
                                         : code == kTR4 ? 38
                                                        : 20,
                                         "object textures");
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
  section = "sprite marker";
  if (code == kTR4) Raw(l.sprMarker, 3);
  if (code == kTRC) Raw(l.sprMarker, 4);
  Section32(l.spriteTextures, &Ttrlevel::SetSpriteTextureCount, "sprite textures");
  Section32(l.spriteSequences, &Ttrlevel::SetSpriteSequenceCount, "sprite sequences");
  section = "palette";
  if (code == kTR1Addon) Raw(l.Palette, sizeof l.Palette);
  Section32(l.cameras, &Ttrlevel::SetCameraCount, "cameras");
  if (code >= kTR4) Section32(l.flybyCameras, &Ttrlevel::SetFlybyCameraCount, "flyby cameras");
  Section32(l.soundSources, &Ttrlevel::SetSoundSourceCount, "sound sources");
  {
    const bool tr1 = code <= kTR1Addon;
    const uint64_t n = Count32<uint32_t>(tr1 ? 20 : 8, "boxes");
    // The box count also sizes the zone arrays: six or ten words per box.
    Check(n, 28 + 20, "box");
    l.SetBoxCount(static_cast<int32_t>(n));
    if (tr1) {
      Records(l.boxes1);
    } else {
      Records(l.boxes2);
    }
    Section32(l.overlaps, &Ttrlevel::SetOverlapCount, "overlaps");
    l.SetZoneCount(l.numBoxes);
    section = "zones";
    static constexpr int kTr1Zones[] = {0, 1, 4, 5, 6, 9};
    if (tr1) {
      for (int z : kTr1Zones) Records(l.zones[z]);
    } else {
      for (auto& z : l.zones) Records(z);
    }
  }
  Section32(l.animatedTextures, &Ttrlevel::SetAnimatedTextureCount, "animated textures");
  l.SetGauge(85);
  section = "texture marker";
  if (code == kTR4) Raw(l.texMarker, 4);
  if (code == kTRC) Raw(l.texMarker, 5);
  if (code >= kTR3) objectTextures();
  l.SetGauge(90);

  {
    const bool tr1 = code <= kTR1Addon;
    const uint64_t n = Count32<uint32_t>(tr1 ? 22 : 24, "items");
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
  section = "light map";
  if (code <= kTR3) Raw(l.LightMap, sizeof l.LightMap);
  section = "palette";
  if (code == kTR1) Raw(l.Palette, sizeof l.Palette);
  if (code <= kTR3) {
    const uint64_t n = Count32<uint16_t>(16, "cinematic frames");
    Check(n, 16, "cinematic frame");
    l.SetAiObjectCount(n);
    Records(l.cinematicFrames);
  } else {
    Section32(l.aiObjects, &Ttrlevel::SetAiObjectCount, "AI objects");
  }
  {
    const uint64_t n = Count32<uint16_t>(1, "demo data");
    l.SetDemoDataCount(static_cast<int32_t>(n));
    Records(l.demoData);
  }
  uint32_t mapSize = code <= kTR1Addon ? 512 : code == kTRC ? 900 : 740;
  if (code == kTR4) mapSize = Tr4SoundMapSize();
  section = "sound map";
  l.SoundMap.assign(mapSize, 0);
  Raw(l.SoundMap.data(), mapSize);
  Section32(l.soundDetails, &Ttrlevel::SetSoundDetailCount, "sound details");
  if (code <= kTR1Addon) {
    const uint64_t n = Count32<uint32_t>(1, "sample data");
    Check(n, 1, "sample data");
    l.sampleDataSize = n;
    l.SampleData.assign(n, 0);
    Raw(l.SampleData.data(), n);
  }
  Section32(l.sampleIndices, &Ttrlevel::SetSampleIndexCount, "sample indices");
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
      exact = true;
    } else if (!firstError.empty()) {
      throw LevelError(firstError + " (the file follows no known first-game layout)");
    }
  }
  if (!firstError.empty()) throw LevelError(firstError);
  if (file.containerDamaged) {
    DamageEntry e;
    e.kind = DamageEntry::Kind::kDamagedChunk;
    e.section = "\"ZLIB\" container";
    e.stated = file.containerStatedSize;
    e.held = file.Size();
    e.offset = 12;
    fresh.damage.entries.insert(fresh.damage.entries.begin(), e);
  }
  if (fresh.LevelVersion <= kTR3) {
    TakeTextiles(fresh, file, textilesAt);
  } else {
    // The kept chunk streams lie in the file's bytes: the level holds those
    // bytes from now on instead of a copy of each stream.
    std::shared_ptr<const Bytes> bytes;
    for (PackedChunk* p : {&fresh.textiles32Packed, &fresh.textiles16Packed,
                           &fresh.texturesMiscPacked, &fresh.levelDataPacked}) {
      if (p->length == 0) continue;
      if (!bytes) bytes = std::make_shared<const Bytes>(std::move(file.buffer));
      p->file = bytes;
    }
  }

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

std::string NotALevelMessage(const std::string& fileName) {
  TZfile file;
  file.Assign(fileName);
  try {
    file.OpenRead(1);
  } catch (const FileError& e) {
    return e.what();
  }
  uint32_t signature = 0;
  const uint32_t got = file.Read(&signature, 4);
  if (file.Size() == 0) return "the file is empty";
  if (got < 4) {
    return "the file is only " + std::to_string(file.Size()) + " bytes long, too short for a level";
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", signature);
  return std::string("unrecognised signature ") + hex + " (not a level file of a known generation)";
}

}  // namespace ruvik
