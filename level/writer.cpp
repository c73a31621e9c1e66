// Writing the model back in the layout of its generation.
//
// Every array is written with the count the layout states; a record the
// model's array does not hold (a count raised without sizing) is written as
// zeros, so nothing is ever read past the end of an array.
#include <array>
#include <cstring>
#include <string>

#include "level/side_by_side.h"
#include "level/trlevel.h"

namespace ruvik {

namespace {

// The 32-bit filler a rebuilt TRC room header carries at its fixed offsets; kSeparator16 is the
// 16-bit word written after the portals, after an odd triangle count and after the vertices of a
// rebuilt room.
constexpr uint32_t kSeparator = 0xCDCDCDCD;
constexpr uint16_t kSeparator16 = 0xCDCD;

}  // namespace

// Appends the file's bytes to `out` strictly in file order and chooses each layout step by `code`.
// `code` is copied from LevelVersion when the writer is built, so the version must be settled
// before construction. Writing also stores derived values back into the level, such as
// numDataWords, lightDataSize and the chunk size fields, so the level must outlive the writer.
class LevelWriter {
 public:
  LevelWriter(Ttrlevel& level) : lv(level), code(level.LevelVersion) {}
  Bytes Run();

 private:
  // The early return keeps memcpy away from the data pointer of an empty source, which may be
  // null.
  void Raw(const void* p, size_t n) {
    if (n == 0) return;
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
  }
  void Zeros(size_t n) { out.resize(out.size() + n, 0); }
  template <typename T>
  void Put(T v) {
    Raw(&v, sizeof v);
  }
  // Overwrites four bytes already written; `at + 4` must not exceed out.size().
  void Patch32(size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
  // `count` records of `recordBytes` from the start of each element.
  template <typename T>
  void Array(const std::vector<T>& v, uint64_t count, size_t recordBytes = sizeof(T)) {
    // Only the records the vector holds are copied; the rest of `count` becomes zeros. For
    // example, count 5 with 3 held and recordBytes 10 gives 30 copied bytes and 20 zero bytes. A
    // recordBytes below sizeof(T) writes only the first recordBytes of each element.
    const size_t held = std::min<uint64_t>(count, v.size());
    if (recordBytes == sizeof(T)) {
      Raw(v.data(), held * sizeof(T));
    } else {
      for (size_t i = 0; i < held; ++i) Raw(&v[i], recordBytes);
    }
    Zeros((count - held) * recordBytes);
  }
  // A block of `size` bytes from a buffer that may hold fewer.
  void Block(const Bytes& b, uint64_t size) {
    // A size of 100 over a 60-byte buffer gives the 60 bytes and then 40 zeros.
    const size_t held = std::min<uint64_t>(size, b.size());
    Raw(b.data(), held);
    Zeros(size - held);
  }
  template <typename T>
  void Section32(const std::vector<T>& v, int32_t count, size_t recordBytes = sizeof(T)) {
    // A zero or negative count is written as 0 with no records.
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    Put<uint32_t>(n);
    Array(v, n, recordBytes);
  }
  // Works on a copy, so putting the stored first entry back in place of a 255,0,255 first entry
  // never changes lv.Palette itself.
  void Palette() {
    uint8_t palette[768];
    std::memcpy(palette, lv.Palette, sizeof palette);
    if (palette[0] == 255 && palette[1] == 0 && palette[2] == 255) {
      std::memcpy(palette, lv.filePaletteEntry0, 3);
    }
    Raw(palette, sizeof palette);
  }
  void Chunk(const Bytes& data, uint32_t size, const PackedChunk& packed, bool unchanged,
             uint32_t& sizeField, uint32_t& compressedField);

  void Rooms();
  void Room(troom& r);
  void TrcRoom(troom& r);
  void Sections();
  void ObjectTextures();

  Ttrlevel& lv;
  // The level version the layout follows, fixed at construction.
  int32_t code;
  Bytes out;
};

namespace {

// Whether a chunk, written with `size` bytes (zero-padded), still holds what
// was read.
bool Unchanged(const Bytes& data, uint32_t size, const PackedChunk& packed) {
  // A chunk counts as unchanged only when a packed stream is held, its content size equals `size`,
  // and the zero-padded content matches it. The padding reproduces exactly the bytes Chunk would
  // compress.
  if (!packed.Held() || size != packed.contentSize) return false;
  if (data.size() >= size) return packed.Matches(data.data(), size);
  Bytes plain = data;
  plain.resize(size, 0);
  return packed.Matches(plain.data(), size);
}

}  // namespace

// Writes the chunk's two uint32 size words and then its stream, and stores the sizes in the level
// through the reference arguments. An unchanged chunk reuses the stream and stated size it was
// read with, without recompressing. Otherwise `size` bytes are compressed anew.
void LevelWriter::Chunk(const Bytes& data, uint32_t size, const PackedChunk& packed, bool unchanged,
                        uint32_t& sizeField, uint32_t& compressedField) {
  Bytes plain;
  const uint8_t* source = data.data();
  // Pads a copy with zeros, so CompressBuffer always reads `size` bytes from a buffer that holds
  // them.
  if (data.size() < size) {  // never compress past the end of the buffer
    plain = data;
    plain.resize(size, 0);
    source = plain.data();
  }
  sizeField = size;
  if (unchanged) {
    // Unchanged since it was read: the chunk's own bytes again.
    compressedField = static_cast<uint32_t>(packed.StreamSize());
    Put<uint32_t>(packed.statedSize);
    Put<uint32_t>(compressedField);
    Raw(packed.Stream(), packed.StreamSize());
    return;
  }
  Bytes compressed = CompressBuffer(source, size);
  compressedField = static_cast<uint32_t>(compressed.size());
  Put<uint32_t>(size);
  Put<uint32_t>(compressedField);
  Raw(compressed.data(), compressed.size());
}

// Up to TR3 the file is the header, then textiles, rooms and sections, all uncompressed. For TR4
// and TRC the level data is built in `out` first, then moved aside while the header and compressed
// chunks are written, and finally placed behind them. TRC places it as plain bytes; TR4 places it
// as its own compressed chunk.
Bytes LevelWriter::Run() {
  if (code <= kTR3) {
    Put<uint32_t>(lv.fileVersion);
    if (code >= kTR2) {
      Palette();
      Raw(lv.Palette16, sizeof lv.Palette16);
    }
    Put<int32_t>(lv.numTextiles);
    lv.SetGauge(30);
    // Clamps a negative textile count to zero before it sizes the 16-bit textile block.
    const uint64_t n = lv.numTextiles > 0 ? uint64_t(lv.numTextiles) : 0;
    Block(lv.textiles8, lv.textile8Size);
    if (code >= kTR2) Block(lv.textiles16, n * 131072);
    lv.SetGauge(50);
    Raw(lv.unusedHeader, 4);
    Put<uint16_t>(lv.numRooms);
    Rooms();
    Sections();
    return std::move(out);
  }

  // TR4 and TRC: the level data first, the header in front of it afterwards.
  size_t sizeFields = 0;
  // `sizeFields` remembers where two zero placeholders sit; they are patched once the length of
  // the level data is known.
  if (code == kTRC) {
    Raw(lv.trcHeader, sizeof lv.trcHeader);
    sizeFields = out.size();
    Put<uint32_t>(0);
    Put<uint32_t>(0);
    Raw(lv.unusedHeader, 4);
    Put<uint32_t>(lv.numRooms);
  } else {
    Raw(lv.unusedHeader, 4);
    Put<uint16_t>(lv.numRooms);
  }
  Rooms();
  Sections();
  if (code == kTRC) {
    // The separator bytes as read; at least the four the games write.
    static const uint8_t kSeparatorBytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
    if (lv.trcPadding.size() >= sizeof kSeparatorBytes) {
      Raw(lv.trcPadding.data(), lv.trcPadding.size());
    } else {
      Raw(kSeparatorBytes, sizeof kSeparatorBytes);
    }
    // Counts the bytes after the two size fields. For example, placeholders at 100 and `out`
    // ending at 5108 give 5000. The compressed-size field takes this length too, unless the level
    // keeps its own value.
    const uint32_t length = static_cast<uint32_t>(out.size() - sizeFields - 8);
    lv.levelDataSize = length;
    if (!lv.levelDataSizeCompressedKept) lv.levelDataSizeCompressed = length;
    Patch32(sizeFields, length);
    Patch32(sizeFields + 4, lv.levelDataSizeCompressed);
  } else {
    Raw(lv.levelDataTail.data(), lv.levelDataTail.size());
  }
  // Moving the level data out and clearing `out` starts the header in an empty buffer.
  Bytes levelData = std::move(out);
  out.clear();
  out.reserve(levelData.size() + lv.textiles32.size() / 2);

  Put<uint32_t>(lv.fileVersion);
  for (uint16_t c : lv.textileCounts) Put<uint16_t>(c);
  // The 32-bit and 16-bit chunks keep the sizes they were read with; for a
  // consistent level these are textile8Size × 4 and × 2. Which chunks are
  // unchanged since they were read is found first: hashing their content is
  // most of an unedited save, so the chunks are hashed side by side.
  struct Part {
    // References into the level: Chunk writes the new sizes straight into the level's fields
    // through sizeField and compressedField.
    const Bytes& data;
    uint32_t size;
    const PackedChunk& packed;
    uint32_t& sizeField;
    uint32_t& compressedField;
    bool unchanged = false;
  };
  std::vector<Part> parts;
  parts.push_back({lv.textiles32, lv.textiles32Size, lv.textiles32Packed, lv.textiles32Size,
                   lv.textiles32SizeCompressed});
  parts.push_back({lv.textiles16, lv.textiles16Size, lv.textiles16Packed, lv.textiles16Size,
                   lv.textiles16SizeCompressed});
  parts.push_back({lv.texturesMisc, lv.texturesMiscSize, lv.texturesMiscPacked, lv.texturesMiscSize,
                   lv.texturesMiscSizeCompressed});
  // Only TR4 compresses the level data; its chunk is added last, so it follows the texture chunks.
  if (code == kTR4) {
    parts.push_back({levelData, static_cast<uint32_t>(levelData.size()), lv.levelDataPacked,
                     lv.levelDataSize, lv.levelDataSizeCompressed});
  }
  size_t total = 0;
  // Only chunks that hold a packed stream are hashed, so only their sizes decide whether the
  // checks run side by side.
  for (const Part& p : parts) total += p.packed.Held() ? p.size : 0;
  // Each task writes only its own `unchanged` flag. The chunks themselves are then written one
  // after another, in list order.
  RunSideBySide(
      parts.size(),
      [&](size_t k) {
        parts[k].unchanged = Unchanged(parts[k].data, parts[k].size, parts[k].packed);
      },
      total >= kSideBySideFrom);
  for (Part& p : parts)
    Chunk(p.data, p.size, p.packed, p.unchanged, p.sizeField, p.compressedField);
  // TRC level data already holds its own size fields and separator bytes.
  if (code != kTR4) Raw(levelData.data(), levelData.size());  // TRC level data is not compressed
  Put<uint32_t>(lv.numSamples);
  Block(lv.SampleData, lv.sampleDataSize);
  return std::move(out);
}

void LevelWriter::Rooms() {
  // Each room is written in the layout of its generation.
  lv.ForEachRoomWithGauge([&](troom& r) {
    if (code == kTRC) {
      TrcRoom(r);
    } else {
      Room(r);
    }
  });
}

// Recomputes the room's data length in 16-bit words from its record counts. For TR1 with 10
// vertices, 4 rectangles, 2 triangles and no sprites this gives (80+40+16+0+8)/2 = 72. While the
// result still equals the value derived when the room was read, the numDataWords read is written
// unchanged.
void LevelWriter::Room(troom& r) {
  const bool tr1 = code <= kTR1Addon;
  const uint32_t v = tr1 ? 8 : 12;
  const uint32_t dataWords =
      (r.numVertices * v + r.numRectangles * 10u + r.numTriangles * 8u + r.numSprites * 4u + 8) / 2;
  if (dataWords != r.dataWordsFromRecords) r.numDataWords = dataWords;
  Put<int32_t>(r.x);
  Put<int32_t>(r.z);
  Put<int32_t>(r.yBottom);
  Put<int32_t>(r.yTop);
  Put<uint32_t>(r.numDataWords);
  Put<uint16_t>(r.numVertices);
  if (tr1) {
    Array(r.vertices8, r.numVertices);
  } else {
    Array(r.vertices12, r.numVertices);
  }
  Put<uint16_t>(r.numRectangles);
  Array(r.rectangles10, r.numRectangles);
  Put<uint16_t>(r.numTriangles);
  Array(r.triangles8, r.numTriangles);
  Put<uint16_t>(r.numSprites);
  Array(r.sprites, r.numSprites);
  Put<uint16_t>(r.numPortals);
  Array(r.portals, r.numPortals);
  Put<uint16_t>(r.numZSectors);
  Put<uint16_t>(r.numXSectors);
  // Widening to 64 bits before multiplying keeps a large sector grid from overflowing int.
  Array(r.sectors, uint64_t(r.numZSectors) * r.numXSectors);
  Raw(r.ambient1, 2);
  // Fields that exist only in some generations: a second ambient word from TR2, a light mode in
  // TR2 and TR2Trg, and the water/reverb bytes and alternate group in TR3 and TR4.
  if (code >= kTR2) Put<uint16_t>(r.ambient2);
  if (code == kTR2 || code == kTR2Trg) Put<uint16_t>(r.lightMode);
  Put<uint16_t>(r.numLights);
  // The light record layout differs by generation.
  if (tr1) {
    Array(r.lights18, r.numLights);
  } else if (code == kTR4) {
    Array(r.lights46, r.numLights);
  } else {
    Array(r.lights24, r.numLights);
  }
  Put<uint16_t>(r.numStatics);
  if (tr1) {
    Array(r.statics18, r.numStatics);
  } else {
    Array(r.statics20, r.numStatics);
  }
  Put<int16_t>(r.alternateRoom);
  Put<uint16_t>(r.flags);
  if (code == kTR3 || code == kTR4) {
    Raw(r.waterReverb, 2);
    Put<uint8_t>(r.alternateGroup);
  }
}

// Writes a 216-byte header at `start` and then the room body. Header fields are set by offset from
// `start`, and body offsets are measured from the body's first byte. The room's length after its
// first eight bytes is patched in last.
void LevelWriter::TrcRoom(troom& r) {
  // A room read from a file whose geometry is unchanged is written in the
  // layout it was read in (its layers as read); any other is rebuilt as one
  // layer holding the merged room.
  const bool asRead = r.trcHead.size() == 216 && RoomGeometryHash(r) == r.geometryHash;
  const size_t start = out.size();
  if (asRead) {
    Raw(r.trcHead.data(), 216);
  } else {
    // A rebuilt header starts from zeros. It takes the filler at fixed offsets, 0xFF in bytes 80
    // to 83, and the room's x, 0 and z as floats at 108. `h` is used only before the next append,
    // since a resize may move `out`.
    Zeros(216);
    uint8_t* h = out.data() + start;
    const uint32_t separator = kSeparator;
    for (size_t at : {8, 72, 76, 100, 120, 124, 128, 132, 140, 200, 204, 208, 212}) {
      std::memcpy(h + at, &separator, 4);
    }
    std::memset(h + 80, 0xFF, 4);
    float pos[3] = {static_cast<float>(r.x), 0.0f, static_cast<float>(r.z)};
    std::memcpy(h + 108, pos, sizeof pos);
    // The light data size is derived as numLights times 88.
    r.lightDataSize = r.numLights * 88u;
  }
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + start + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(out.data() + start + at, &v, 2); };
  // Whichever header was chosen, its first four bytes always carry this tag.
  std::memcpy(out.data() + start, "XELA", 4);
  put32(20, r.separator1);
  put32(28, static_cast<uint32_t>(r.x));
  put32(32, static_cast<uint32_t>(r.roomY));
  put32(36, static_cast<uint32_t>(r.z));
  put32(40, static_cast<uint32_t>(r.yBottom));
  put32(44, static_cast<uint32_t>(r.yTop));
  put16(48, r.numZSectors);
  put16(50, r.numXSectors);
  put32(52, r.roomColour);
  put16(56, r.numLights);
  put16(58, r.numStatics);
  std::memcpy(out.data() + start + 60, r.reverbWater, 4);
  put32(64, r.filler1);
  put32(68, r.filler2);
  put16(84, static_cast<uint16_t>(r.alternateRoom));  // kept: -1 would break the flipmap
  put16(86, r.flags);
  std::memcpy(out.data() + start + 88, r.trcFlagsTail, 2);
  // A rebuilt room copies only four bytes here, so the floats written at 108 stay in place.
  if (asRead) {
    std::memcpy(out.data() + start + 104, r.roomPosBlock, 16);
  } else {
    std::memcpy(out.data() + start + 104, r.roomPosBlock, 4);
  }
  put32(136, r.nullRoomMarker);
  put32(144, r.numRoomTriangles);
  put32(148, r.numRoomRectangles);
  put32(152, r.separator2);
  put32(156, r.lightDataSize);
  put32(160, r.numLights2);
  put32(164, r.numFogBulbs);
  // The games keep floats here; they are written back as read.
  put32(168, r.roomYTop);
  put32(172, r.roomYBottom);

  // `a` marks the start of the body, and offset() measures from it.
  const size_t a = out.size();
  auto offset = [&] { return static_cast<uint32_t>(out.size() - a); };
  // The slots are filled out of write order. Slot 1 follows the lights and fog bulbs, slot 0 the
  // sectors, slot 2 the portals, slot 3 the statics, slots 5 and 6 the layers, slot 4 the
  // polygons, and slot 7 is the vertex byte length.
  std::array<uint32_t, 8> layout{};  // the offsets at 12, 16, 24, 180, 184, 188, 192, 196
  uint32_t layerCount = 0;
  Array(r.lights88, r.numLights);
  Array(r.fogBulbs, r.numFogBulbs);
  layout[1] = offset();
  Array(r.sectors, uint64_t(r.numZSectors) * r.numXSectors);
  layout[0] = offset();
  Put<uint16_t>(r.numPortals);
  Array(r.portals, r.numPortals);
  Put<uint16_t>(asRead ? r.portalSeparator : kSeparator16);
  layout[2] = offset();
  Array(r.statics20, r.numStatics);
  layout[3] = offset();

  // The layers as read, then each layer's rectangles and triangles in turn, then the vertices of
  // every layer, with the stored padding word after an odd total of triangles.
  if (asRead) {
    Raw(r.layersAsRead.data(), r.layersAsRead.size() * sizeof(RoomLayer));
    layerCount = static_cast<uint32_t>(r.layersAsRead.size());
    layout[5] = layout[6] = offset();
    uint32_t triangles = 0;
    for (size_t k = 0; k < r.layersAsRead.size(); ++k) {
      Array(r.layerBlocks.rectangles[k], r.layerBlocks.rectangles[k].size());
      Array(r.layerBlocks.triangles[k], r.layerBlocks.triangles[k].size());
      triangles += static_cast<uint32_t>(r.layerBlocks.triangles[k].size());
    }
    if (triangles & 1) Put<uint16_t>(r.polygonPadding);
    layout[4] = offset();
    for (size_t k = 0; k < r.layersAsRead.size(); ++k) {
      Array(r.layerBlocks.vertices[k], r.layerBlocks.vertices[k].size());
    }
    layout[7] = offset() - layout[4];
    Raw(r.trailing.data(), r.trailing.size());
  } else {
    // One layer holding the whole merged room, carrying what the reader's
    // patch of a first layer gives, so that a reload reads what was written.
    // A room without geometry and without layers stays without layers.
    const bool noLayer =
        r.layers.empty() && r.numVertices == 0 && r.numRectangles == 0 && r.numTriangles == 0;
    // Only the fields set here feed PatchFirstTrcLayer; the merged room's counts then replace the
    // layer's own.
    troom patched;
    patched.yTop = r.yTop;
    patched.yBottom = r.yBottom;
    patched.numXSectors = r.numXSectors;
    patched.numZSectors = r.numZSectors;
    patched.layers.assign(1, r.layers.empty() ? RoomLayer{} : r.layers[0]);
    PatchFirstTrcLayer(patched);
    RoomLayer layer = patched.layers[0];
    layer.numVertices = r.numVertices;
    layer.numRectangles = r.numRectangles;
    layer.numTriangles = r.numTriangles;
    if (!noLayer) Put(layer);
    layerCount = noLayer ? 0 : 1;
    layout[5] = layout[6] = offset();
    Array(r.rectangles12, r.numRectangles);
    Array(r.triangles10, r.numTriangles);
    // An odd number of triangles is followed by one filler word.
    if (r.numTriangles & 1) Put<uint16_t>(kSeparator16);
    layout[4] = offset();
    Array(r.vertices28, r.numVertices);
    Put<uint16_t>(kSeparator16);
    layout[7] = offset() - layout[4];
  }
  put32(176, layerCount);
  // Offsets as read while the part they point at has not moved.
  static constexpr size_t kOffsetFields[8] = {12, 16, 24, 180, 184, 188, 192, 196};
  // Where the room kept its header and a part did not move, the offset bytes from the header as
  // read are written again. Otherwise the offset newly measured from the body start is written.
  for (size_t k = 0; k < 8; ++k) {
    uint32_t value = layout[k];
    if (asRead && layout[k] == r.trcLayoutAsRead[k]) {
      std::memcpy(&value, r.trcHead.data() + kOffsetFields[k], 4);
    }
    put32(kOffsetFields[k], value);
  }
  // The room's length counts every byte after its first eight.
  put32(4, static_cast<uint32_t>(out.size() - start - 8));
}

// A count below zero is written as 0. Records beyond the vector are value-initialised zeros. Each
// record is 20 bytes, plus 18 from TR4 and 2 more on TRC.
void LevelWriter::ObjectTextures() {
  Put<uint32_t>(lv.numObjectTextures > 0 ? uint32_t(lv.numObjectTextures) : 0);
  for (int32_t i = 0; i < lv.numObjectTextures; ++i) {
    ObjectTexture t{};
    if (size_t(i) < lv.objectTextures.size()) t = lv.objectTextures[i];
    Put<uint16_t>(t.attribute);
    Put<uint16_t>(t.textile);
    if (code >= kTR4) Put<uint16_t>(t.flags);
    Raw(t.corners, 16);
    if (code >= kTR4) Raw(t.sourceWords, 16);
    if (code == kTRC) Put<uint16_t>(t.trcFiller);
  }
}

// Writes the level's sections in file order. Which ones appear, and where, depends on `code`.
void LevelWriter::Sections() {
  const Ttrlevel& l = lv;
  Section32(l.floorData, l.numFloorData);
  Section32(l.meshData, l.numMeshData);
  Section32(l.meshPointers, l.numMeshPointers);
  {
    const uint32_t n = l.numAnimations > 0 ? uint32_t(l.numAnimations) : 0;
    Put<uint32_t>(n);
    // Before TR4 each animation writes bytes 0 to 15 and 24 to 39 of its raw record, skipping 16
    // to 23.
    if (code >= kTR4) {
      Array(l.animations, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        Animation an{};
        if (i < l.animations.size()) an = l.animations[i];
        Raw(an.raw, 16);
        Raw(an.raw + 24, 16);
      }
    }
  }
  Section32(l.stateChanges, l.numStateChanges);
  Section32(l.animDispatches, l.numAnimDispatches);
  Section32(l.animCommands, l.numAnimCommands);
  Section32(l.meshTrees, l.numMeshTrees);
  Section32(l.frames, l.numFrames);
  // Moveable records are cut to 20 bytes on TRC and to 18 elsewhere.
  Section32(l.moveables, l.numMoveables, code == kTRC ? 20 : 18);
  Section32(l.staticMeshes, l.numStaticMeshes);
  // Object textures come before the sprite textures up to TR2Trg, and after the animated textures
  // from TR3.
  if (code <= kTR2Trg) ObjectTextures();
  if (code == kTR4) Raw(l.sprMarker, 3);
  if (code == kTRC) Raw(l.sprMarker, 4);
  Section32(l.spriteTextures, l.numSpriteTextures);
  Section32(l.spriteSequences, l.numSpriteSequences);
  if (code == kTR1Addon) Palette();
  Section32(l.cameras, l.numCameras);
  if (code >= kTR4) Section32(l.flybyCameras, l.numFlybyCameras);
  Section32(l.soundSources, l.numSoundSources);
  const bool tr1 = code <= kTR1Addon;
  // The box count also sizes every zone array written below.
  const uint32_t boxes = l.numBoxes > 0 ? uint32_t(l.numBoxes) : 0;
  Put<uint32_t>(boxes);
  if (tr1) {
    Array(l.boxes1, boxes);
  } else {
    Array(l.boxes2, boxes);
  }
  Section32(l.overlaps, l.numOverlaps);
  // TR1 writes only these six zone arrays; later generations write all of them.
  static constexpr int kTr1Zones[] = {0, 1, 4, 5, 6, 9};
  if (tr1) {
    for (int z : kTr1Zones) Array(l.zones[z], boxes);
  } else {
    for (const auto& z : l.zones) Array(z, boxes);
  }
  Section32(l.animatedTextures, l.numAnimatedTextures);
  lv.SetGauge(85);
  if (code == kTR4) Raw(l.texMarker, 4);
  if (code == kTRC) Raw(l.texMarker, 5);
  if (code >= kTR3) ObjectTextures();
  lv.SetGauge(90);
  if (tr1) {
    Section32(l.items1, l.numItems);
  } else {
    Section32(l.items2, l.numItems);
  }
  // The light map, and the TR1 palette here, exist only in the older layouts; the TR1Addon palette
  // sits after the sprite sequences.
  if (code <= kTR3) Raw(l.LightMap, sizeof l.LightMap);
  if (code == kTR1) Palette();
  if (code <= kTR3) {
    // Up to TR3 this count is 16-bit and its records come from cinematicFrames.
    const uint16_t n = static_cast<uint16_t>(std::max(l.numAiObjects, 0));
    Put<uint16_t>(n);
    Array(l.cinematicFrames, n);
  } else {
    Section32(l.aiObjects, l.numAiObjects);
  }
  {
    const uint16_t n = static_cast<uint16_t>(std::max(l.numDemoData, 0));
    Put<uint16_t>(n);
    Array(l.demoData, n);
  }
  // An empty sound map is written as zeros of the generation's default length.
  const size_t defaultMap = tr1 ? 512 : code == kTRC ? 900 : 740;
  Block(l.SoundMap, l.SoundMap.empty() ? defaultMap : l.SoundMap.size());
  Section32(l.soundDetails, l.numSoundDetails);
  // TR1 keeps its sample data inside the sections; TR4 and TRC write their samples after the
  // chunks in Run.
  if (tr1) {
    Put<uint32_t>(l.sampleDataSize);
    Block(l.SampleData, l.sampleDataSize);
  }
  Section32(l.sampleIndices, l.numSampleIndices);
}

// Returns an empty buffer when no level is loaded. The version is settled before the writer is
// built, because the writer copies it once at construction.
Bytes Ttrlevel::SaveToMemory(const std::string& fileName) {
  SetGauge(0);
  if (!LoadedMarker) return {};
  // The first two signatures take their layout from the new name; a
  // first-game level found in the other palette layout than its name said
  // keeps the layout it was found in. TR4 and TRC keep their code.
  if (fileVersion == kSigTR1 && !tr1LayoutFromContent) {
    LevelVersion = DecideLevelVersion(fileVersion, fileName);
  } else if (fileVersion == kSigTR2 || fileVersion == kSigTR3a || fileVersion == kSigTR3b) {
    LevelVersion = DecideLevelVersion(fileVersion, fileName);
  }
  LevelWriter writer(*this);
  Bytes data = writer.Run();
  SetGauge(100);
  return data;
}

// Returns 1 when no level is loaded and 0 after writing.
uint8_t Ttrlevel::Save(const std::string& fileName) {
  SetGauge(0);
  if (!LoadedMarker) return 1;
  Bytes data = SaveToMemory(fileName);
  TZfile file;
  file.Assign(fileName);
  file.OpenWrite(1);
  // The finished bytes replace the buffer OpenWrite made. Setting size, capacity and position to
  // their length lets Close(true) write all of them. After Assign and OpenWrite the file is not a
  // container, so the bytes reach disk without the ZLIB header.
  file.buffer = std::move(data);
  file.size = file.capacity = static_cast<uint32_t>(file.buffer.size());
  file.position = file.size;
  file.Close(true);
  SetGauge(0);
  return 0;
}

}  // namespace ruvik
