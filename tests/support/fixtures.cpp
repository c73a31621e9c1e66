/*
 * Builds level files byte by byte for each game code, plus zlib containers and a reader for the
 * level chunk of the fourth-game layout. MakeLevel writes a header and texture pages, then each
 * room through Room or, for TRC, TrcRoom, then Sections for everything after the rooms. Every
 * writer appends to an Out buffer, and Chunk deflates a finished buffer into a size-prefixed
 * piece. The codes are ordered, so comparisons such as code <= TUB choose a family of layouts.
 * FindTr4LevelData walks the same chunk sequence that MakeLevel writes, so the two must change
 * together.
 */
#include "tests/support/fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fixture {

namespace {

// FileName indexes its name table by these codes, and index 0 is the empty name.
enum { TR1 = 1, TUB = 2, TR2 = 3, TRG = 4, TR3 = 5, TR4 = 6, TRC = 7 };

// Writers copy each value's in-memory bytes as they are, so the file's byte order is the host's.
struct Out {
  Bytes b;
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { raw(&v, 2); }
  void i16(int16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void raw(const void* p, size_t n) {
    // A zero-length copy returns here before memcpy is given b.data() of a possibly empty vector.
    if (n == 0) return;
    const size_t at = b.size();
    b.resize(at + n);
    std::memcpy(b.data() + at, p, n);
  }
  void append(const Bytes& o) { b.insert(b.end(), o.begin(), o.end()); }
  // n bytes counting up from `seed`
  void pattern(size_t n, uint8_t seed) {
    // The byte wraps modulo 256; seed 0x40 gives 0x40, 0x4D, 0x5A and so on.
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(seed + i * 13));
  }
  void fill(size_t n, uint8_t v) { b.insert(b.end(), n, v); }
  // Overwrites four bytes already written, so at + 4 must not exceed size().
  void patch32(size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
  size_t size() const { return b.size(); }
};

Bytes Deflate(const Bytes& plain) {
  // compressBound is the worst case, so one compress2 call at level 6 always has room, and the
  // buffer is then trimmed to the real length.
  uLongf len = compressBound(plain.size());
  Bytes out(len);
  if (compress2(out.data(), &len, plain.data(), plain.size(), 6) != Z_OK)
    throw std::runtime_error("fixture: compress2 failed");
  out.resize(len);
  return out;
}

void Chunk(Out& o, const Bytes& plain) {
  Bytes packed = Deflate(plain);
  // The uncompressed size comes first, then the compressed size, then the data.
  o.u32(static_cast<uint32_t>(plain.size()));
  o.u32(static_cast<uint32_t>(packed.size()));
  o.append(packed);
}

void Palette(Out& o) {
  for (int i = 0; i < 768; ++i) o.u8(PaletteByte(i));
}

// A counted section of patterned records.
void Counted(Out& o, uint32_t count, size_t recordBytes, uint8_t seed) {
  // A 32-bit count followed by count * recordBytes patterned bytes.
  o.u32(count);
  o.pattern(count * recordBytes, seed);
}

void Room(Out& o, int code, int k, int rooms) {
  const bool tr1 = code <= TUB;
  // The first two codes store 8-byte vertices; the others add two words, making 12.
  const int v = tr1 ? 8 : 12;
  o.i32(RoomX(k));
  o.i32(RoomZ(k));
  o.i32(kRoomYBottom);
  o.i32(RoomYTop(k));
  // room data size: counts and geometry in 16-bit words
  o.u32((kVerticesPerRoom * v + 1 * 10 + 1 * 8 + 1 * 4 + 8) / 2);
  o.u16(kVerticesPerRoom);
  const int16_t corners[4][2] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
  for (int i = 0; i < kVerticesPerRoom; ++i) {
    o.i16(corners[i][0]);
    // Each room's vertices sit 16 units higher than the previous room's.
    o.i16(static_cast<int16_t>(-16 * k));
    o.i16(corners[i][1]);
    o.u16(static_cast<uint16_t>(0x1234 + i));
    if (!tr1) {
      o.u16(0x8010);
      o.u16(0x5678);
    }
  }
  o.u16(1);  // rectangles
  o.u16(0), o.u16(1), o.u16(2), o.u16(3), o.u16(1);
  o.u16(1);  // triangles
  o.u16(0), o.u16(1), o.u16(2), o.u16(2);
  o.u16(1);  // sprites
  o.u16(3), o.u16(0);
  o.u16(1);  // portals
  // Each room's one portal leads to the next room, and the last room's leads back to room 0.
  o.u16(static_cast<uint16_t>((k + 1) % rooms));
  o.pattern(30, 0x40);
  o.u16(kSectorsZ);
  o.u16(kSectorsX);
  for (int s = 0; s < kSectorsZ * kSectorsX; ++s) {
    // Floor data indices cycle through the floor data words; the rest of the sector is fixed: box
    // 0xFFFF, floor 2, ceiling -4.
    o.u16(static_cast<uint16_t>(s % kFloorDataWords));
    o.u16(0xFFFF);
    o.u8(0xFF), o.u8(2), o.u8(0xFF), o.u8(static_cast<uint8_t>(-4));
  }
  o.u8(0x10), o.u8(0x20);
  // Codes from TR2 up add a word here, and TR2 and TRG add one more.
  if (code >= TR2) o.u16(0x3040);
  if (code == TR2 || code == TRG) o.u16(0x0001);
  o.u16(1);  // lights
  // Light records are 18, 46 or 24 bytes depending on the code.
  o.pattern(tr1 ? 18 : code == TR4 ? 46 : 24, 0x60);
  o.u16(1);  // statics
  o.i32(RoomX(k) + 512), o.i32(0), o.i32(RoomZ(k) + 512);
  o.u16(0x4000), o.u16(0x1111);
  if (!tr1) o.u16(0x2222);
  o.u16(static_cast<uint16_t>(5 + k));
  o.i16(RoomAlternate(k));
  o.u16(RoomFlags(k));
  // Only TR3 and TR4 rooms end with these three extra bytes.
  if (code == TR3 || code == TR4) o.u8(3), o.u8(4), o.u8(7);
}

void TrcRoom(Out& o, int k, int rooms, const Options& opt) {
  // The size word at start + 4 is patched at the end with every byte after the tag and that word.
  const size_t start = o.size();
  const size_t layers = opt.trcLayerTriangles.size();
  int triangleSum = 0;
  for (int t : opt.trcLayerTriangles) triangleSum += t;
  o.raw("XELA", 4);
  o.u32(0);  // room data size, patched
  o.u32(0xCDCDCDCD);
  o.u32(0), o.u32(0);  // end and start of sector data (not used by readers)
  o.u32(0xCDCDCDCD);
  o.u32(0);  // end of portal data
  o.i32(RoomX(k)), o.i32(-777), o.i32(RoomZ(k)), o.i32(kRoomYBottom), o.i32(RoomYTop(k));
  o.u16(kSectorsZ), o.u16(kSectorsX);
  o.u32(0xFF808080);   // room colour
  o.u16(1), o.u16(1);  // lights, statics
  o.u8(1), o.u8(2), o.u8(3), o.u8(4);
  o.u32(0x11111111), o.u32(0x22222222);
  o.u32(0xCDCDCDCD), o.u32(0xCDCDCDCD);
  o.u32(0xFFFFFFFF);
  o.i16(RoomAlternate(k));
  o.u16(RoomFlags(k));
  o.u8(0x5A), o.u8(0x5B);
  o.fill(10, 0);
  o.u32(0xCDCDCDCD);
  o.u16(0x0102), o.u16(0x0304);
  o.f32(float(RoomX(k))), o.f32(0.0f), o.f32(float(RoomZ(k)));
  for (int i = 0; i < 4; ++i) o.u32(0xCDCDCDCD);
  o.u32(0);  // null room marker
  o.u32(0xCDCDCDCD);
  o.u32(static_cast<uint32_t>(triangleSum)), o.u32(static_cast<uint32_t>(layers));
  o.u32(0xCDCDCDCD);
  o.u32(88), o.u32(1), o.u32(1);  // light data size, second light count, fog bulbs
  o.f32(float(RoomYTop(k))), o.f32(float(kRoomYBottom));
  o.u32(static_cast<uint32_t>(layers));
  for (int i = 0; i < 5; ++i) o.u32(0);  // offsets and vertex data size (not used by readers)
  for (int i = 0; i < 4; ++i) o.u32(0xCDCDCDCD);
  // Adding or dropping a head field trips this check before any reader sees a misaligned room.
  if (o.size() - start != 216) throw std::logic_error("TRC room head is not 216 bytes");

  o.pattern(88, 0x70);  // light
  o.pattern(36, 0x90);  // fog bulb
  for (int s = 0; s < kSectorsZ * kSectorsX; ++s) {
    o.u16(static_cast<uint16_t>(s % kFloorDataWords)), o.u16(0xFFFF);
    o.u8(0xFF), o.u8(2), o.u8(0xFF), o.u8(static_cast<uint8_t>(-4));
  }
  o.u16(1);
  o.u16(static_cast<uint16_t>((k + 1) % rooms));
  o.pattern(30, 0x40);
  o.u16(0xCDCD);
  o.i32(RoomX(k) + 512), o.i32(0), o.i32(RoomZ(k) + 512);
  o.u16(0x4000), o.u16(0x1111), o.u16(0x2222), o.u16(static_cast<uint16_t>(5 + k));
  // Layer l: a square of four vertices starting at (1024 l, 1024 l), so
  // consecutive layers share one vertex.
  for (size_t l = 0; l < layers; ++l) {
    // Each layer header gives 4 vertices, 1 rectangle and that layer's triangle count from the
    // options.
    o.u32(4);
    o.u16(0xAAAA);
    o.u16(1);
    o.u16(static_cast<uint16_t>(opt.trcLayerTriangles[l]));
    o.u16(0xBBBB);
    o.u32(0xCCCCCCCC);
    for (int i = 0; i < 6; ++i) o.f32(float(i));
    o.u32(0xDDDDDDDD);
    o.u32(1), o.u32(2), o.u32(3);
  }
  for (size_t l = 0; l < layers; ++l) {
    // Each layer has one rectangle over its four vertices, textured with the layer index, and then
    // its triangles, whose third vertex alternates between 2 and 3.
    o.u16(0), o.u16(1), o.u16(2), o.u16(3), o.u16(static_cast<uint16_t>(l)), o.u16(0x0100);
    for (int t = 0; t < opt.trcLayerTriangles[l]; ++t)
      o.u16(0), o.u16(1), o.u16(static_cast<uint16_t>(2 + t % 2)), o.u16(static_cast<uint16_t>(t)),
          o.u16(0x0200);
  }
  // Rectangles take 12 bytes and triangles 10, so an odd triangle total leaves the faces 2 bytes
  // short of a multiple of 4; a total of 3 gives 30 + 12 * layers bytes, and one padding word is
  // added.
  if (triangleSum % 2) o.u16(0xCDCD);
  for (size_t l = 0; l < layers; ++l) {
    const float b = 1024.0f * l;
    const float xz[4][2] = {{b, b}, {b + 1024, b}, {b + 1024, b + 1024}, {b, b + 1024}};
    for (int i = 0; i < 4; ++i) {
      // the vertex shared with the next layer is (b + 1024, b + 1024)
      const float x = (i == 2) ? b + 1024 : xz[i][0], z = (i == 2) ? b + 1024 : xz[i][1];
      o.f32(x), o.f32(-16.0f * k), o.f32(z);
      o.f32(0), o.f32(-1), o.f32(0);
      // The colour's third byte differs per vertex, so vertices can be told apart after reading.
      o.u8(0x10), o.u8(0x20), o.u8(static_cast<uint8_t>(0x30 + i)), o.u8(0xFF);
    }
  }
  o.u16(0xCDCD);
  // The patched size excludes the 8 bytes of tag and size word.
  o.patch32(start + 4, static_cast<uint32_t>(o.size() - start - 8));
}

// Writes everything after the rooms in one shared order, with per-code branches where the layouts
// differ. Object textures go before the sprite textures up to TRG and after the animated textures
// from TR3 on, with records of 20, 38 or 40 bytes.
void Sections(Out& o, int code, const Options& opt) {
  const bool tr1 = code <= TUB;
  o.u32(kFloorDataWords);
  for (int i = 0; i < kFloorDataWords; ++i) o.u16(FloorDataWord(i));
  Counted(o, 4, 2, 0x01);                      // mesh data
  Counted(o, 2, 4, 0x02);                      // mesh pointers
  Counted(o, 2, code >= TR4 ? 40 : 32, 0x03);  // animations
  Counted(o, 2, 6, 0x04);                      // state changes
  Counted(o, 2, 8, 0x05);                      // anim dispatches
  Counted(o, 3, 2, 0x06);                      // anim commands
  Counted(o, 2, 4, 0x07);                      // mesh trees
  Counted(o, 6, 2, 0x08);                      // frames
  Counted(o, 2, code == TRC ? 20 : 18, 0x09);  // moveables
  Counted(o, 2, 32, 0x0A);                     // static meshes
  const size_t textureBytes = code == TRC ? 40 : code == TR4 ? 38 : 20;
  if (code <= TRG) Counted(o, kObjectTextures, textureBytes, 0x0B);
  if (code == TR4) o.raw("SPR", 3);
  if (code == TRC) o.raw("SPR", 4);
  Counted(o, 2, 16, 0x0C);  // sprite textures
  Counted(o, 1, 8, 0x0D);   // sprite sequences
  if (code == TUB) Palette(o);
  Counted(o, 1, 16, 0x0E);                   // cameras
  if (code >= TR4) Counted(o, 1, 40, 0x0F);  // flyby cameras
  Counted(o, 1, 16, 0x10);                   // sound sources
  const uint32_t boxes = 2;
  Counted(o, boxes, tr1 ? 20 : 8, 0x11);
  Counted(o, 3, 2, 0x12);                       // overlaps
  // The last byte is the high byte of the last little-endian word, so this sets that word's bit
  // 15.
  o.b.back() |= 0x80;                           // the last one ends a box's list
  // Zones take 6 or 10 words per box.
  o.pattern((tr1 ? 6 : 10) * boxes * 2, 0x13);  // zones
  // animated textures: one range of two textures, 0 and 2
  o.u32(4);
  o.u16(1), o.u16(1), o.u16(0), o.u16(2);
  if (code == TR4) o.raw("TEX", 4);
  if (code == TRC) o.raw("TEX\0", 5);
  if (code >= TR3) Counted(o, kObjectTextures, textureBytes, 0x0B);
  o.u32(kItems);
  for (int i = 0; i < kItems; ++i) {
    // Items are spread over the rooms in turn by index modulo the room count.
    o.i16(ItemObjectId(i)), o.i16(static_cast<int16_t>(i % opt.rooms));
    o.i32(ItemX(i)), o.i32(-256), o.i32(2000 + i);
    o.u8(0x00), o.u8(0x40);
    // The first two codes store a two-byte intensity; the others store four bytes with zero high
    // bytes.
    if (tr1) {
      o.u8(0x12), o.u8(0x34);
    } else {
      o.u8(0x12), o.u8(0x00), o.u8(0x34), o.u8(0x00);
    }
    o.u16(0x3E00);
  }
  if (code <= TR3) o.pattern(8192, 0x14);  // light map
  if (code == TR1) Palette(o);
  if (code <= TR3) {
    o.u16(1);
    o.pattern(16, 0x15);  // cinematic frame
  } else {
    Counted(o, 1, 24, 0x16);  // AI object
  }
  o.u16(3);
  o.pattern(3, 0x17);  // demo data
  // With tr4EditorSoundMap set, a TR4 file gets a 2048-byte zeroed sound map in place of the
  // 740-byte pattern.
  if (code == TR4 && opt.tr4EditorSoundMap) {
    o.fill(2048, 0);
  } else {
    o.pattern(tr1 ? 512 : code == TRC ? 900 : 740, 0xFF);
  }
  Counted(o, 2, 8, 0x18);  // sound details
  if (tr1) Counted(o, kSampleBytes, 1, 0x19);
  // TR4 writes kTr4Samples sample indices and the others write 2, each index being i * 10.
  o.u32(code == TR4 ? kTr4Samples : 2);
  for (uint32_t i = 0; i < (code == TR4 ? kTr4Samples : 2); ++i) o.u32(i * 10);
}

// `count` sample records filling kSampleBytes: each its uncompressed and
// compressed sizes and that many bytes.
void Samples(Out& o, uint32_t count) {
  // Each record holds its two 32-bit sizes and data bytes; with 96 bytes and 2 records, each
  // carries 40 data bytes.
  const uint32_t data = kSampleBytes / count - 8;
  for (uint32_t i = 0; i < count; ++i) {
    o.u32(data), o.u32(data);
    o.pattern(data, static_cast<uint8_t>(0x41 + i));
  }
  // A count that does not divide kSampleBytes into equal records throws here.
  if (count * (data + 8) != kSampleBytes) throw std::logic_error("fixture: samples do not fill");
}

}  // namespace

std::string FileName(int code) {
  // TR2 and TR3 share the .tr2 extension.
  static const char* names[] = {"",
                                "fixture.phd",
                                "fixture.tub",
                                "fixture.tr2",
                                "fixture.trg",
                                "fixture.tr2",
                                "fixture.tr4",
                                "fixture.trc"};
  return names[code];
}

Bytes MakeLevel(int code, const Options& opt) {
  Out o;
  if (code <= TR3) {
    // Version words for the first two codes, for TR2 and TRG, and for TR3.
    o.u32(code <= TUB ? 0x20 : code <= TRG ? 0x2D : 0xFF180038);
    if (code >= TR2) {
      Palette(o);
      o.pattern(1024, 0x21);
    }
    o.u32(static_cast<uint32_t>(opt.textiles));
    // 65536 bytes of 8-bit page per textile, followed from TR2 on by 131072 bytes of 16-bit pages.
    for (size_t i = 0; i < size_t(opt.textiles) * 65536; ++i) o.u8(TextileByte(i));
    if (code >= TR2) o.pattern(size_t(opt.textiles) * 131072, 0x22);
    o.u32(0);
    o.u16(static_cast<uint16_t>(opt.rooms));
    // Junk bytes after the room count test readers that must skip or reject them.
    o.fill(opt.junkAfterRoomCount, 0xFF);
    for (int k = 0; k < opt.rooms; ++k) Room(o, code, k, opt.rooms);
    Sections(o, code, opt);
    return o.b;
  }

  // TR4 and TRC share this signature and three 16-bit textile counts, which FindTr4LevelData skips
  // as 10 bytes.
  o.u32(0x00345254);
  o.u16(1), o.u16(2), o.u16(3);
  Out t32, t16, misc;
  t32.pattern(size_t(opt.textiles) * 262144, 0x31);
  t16.pattern(size_t(opt.textiles) * 131072, 0x32);
  // The third chunk holds two 262144-byte pages only when there are textiles, and is empty
  // otherwise.
  misc.pattern(opt.textiles ? 2 * 262144 : 0, 0x33);
  Chunk(o, t32.b);
  Chunk(o, t16.b);
  Chunk(o, misc.b);

  Out level;
  if (code == TR4) {
    level.u32(0);
    level.u16(static_cast<uint16_t>(opt.rooms));
    level.fill(opt.junkAfterRoomCount, 0xFF);
    for (int k = 0; k < opt.rooms; ++k) Room(level, code, k, opt.rooms);
    Sections(level, code, opt);
    // tr4Tail zero bytes go inside the compressed level chunk, after the sections.
    level.fill(opt.tr4Tail, 0);
    Chunk(o, level.b);
    o.u32(kTr4Samples);
    Samples(o, kTr4Samples);
    return o.b;
  }

  // A TRC file keeps its level data uncompressed, with the same size written twice.
  o.pattern(32, 0x51);  // TRC header
  level.u32(0);
  level.u32(static_cast<uint32_t>(opt.rooms));
  level.fill(opt.junkAfterRoomCount, 0xFF);
  for (int k = 0; k < opt.rooms; ++k) TrcRoom(level, k, opt.rooms, opt);
  Sections(level, code, opt);
  level.fill(opt.trcPadding, 0xCD);
  o.u32(static_cast<uint32_t>(level.size()));
  o.u32(static_cast<uint32_t>(level.size()));
  o.append(level.b);
  o.u32(kTrcSamples);
  Samples(o, kTrcSamples);
  return o.b;
}

Bytes MakeZlibContainer(const Bytes& plain) {
  Bytes packed = Deflate(plain);
  Out o;
  // Tag, compressed size, plain size, then the zlib stream.
  o.raw("ZLIB", 4);
  o.u32(static_cast<uint32_t>(packed.size()));
  o.u32(static_cast<uint32_t>(plain.size()));
  o.append(packed);
  return o.b;
}

namespace {

// Raw deflate of `n` zero bytes, ended by a full flush (not the last block)
// or as the last block.
Bytes RawDeflateZeros(size_t n, bool last) {
  z_stream zs{};
  // Negative window bits give raw deflate with no zlib header or checksum, so pieces can be joined
  // and wrapped by hand.
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("fixture: deflateInit2 failed");
  const Bytes in(n, 0);
  // The 64 extra bytes leave room for the flush marker beyond deflateBound.
  Bytes out(deflateBound(&zs, static_cast<uLong>(n)) + 64);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, last ? Z_FINISH : Z_FULL_FLUSH);
  // A full flush must return Z_OK and a finish must return Z_STREAM_END; anything else throws.
  if (rc != (last ? Z_STREAM_END : Z_OK)) throw std::runtime_error("fixture: deflate failed");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace

Bytes MakeZeroContainer(uint32_t statedSize, uint64_t zeros) {
  // A full flush leaves the compressor as fresh, so one compressed piece of
  // 1 MiB repeats unchanged; the stream is put together from copies.
  constexpr size_t kPiece = 1 << 20;
  const Bytes piece = RawDeflateZeros(kPiece, false);
  Out o;
  o.raw("ZLIB", 4);
  // The compressed size is patched below to every byte after the 12-byte head.
  o.u32(0);
  o.u32(statedSize);
  // The standard two-byte zlib header for maximum compression, matching level 9 above.
  o.u8(0x78), o.u8(0xDA);
  for (uint64_t k = 0; k < zeros / kPiece; ++k) o.append(piece);
  // The remainder may be zero, in which case an empty last block still ends the stream.
  o.append(RawDeflateZeros(static_cast<size_t>(zeros % kPiece), true));
  // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
  const uint32_t adler = static_cast<uint32_t>(zeros % 65521) << 16 | 1;
  // The checksum is written big-endian, as zlib requires; for 2 MiB of zeros, 2097152 % 65521 =
  // 480, giving 0x01E00001.
  for (int shift = 24; shift >= 0; shift -= 8) o.u8(static_cast<uint8_t>(adler >> shift));
  o.patch32(4, static_cast<uint32_t>(o.size() - 12));
  return o.b;
}

Bytes Inflate(const uint8_t* data, size_t length, size_t expected) {
  Bytes out(expected);
  uLongf len = expected;
  // uncompress fails when the output would exceed `expected`, so a wrong size hint throws rather
  // than truncating.
  if (uncompress(out.data(), &len, data, length) != Z_OK)
    throw std::runtime_error("fixture: uncompress failed");
  out.resize(len);
  return out;
}

Tr4LevelChunk FindTr4LevelData(const Bytes& f) {
  Tr4LevelChunk c;
  size_t at = 10;  // signature and the three textile counts
  // Skips the three texture chunks, each an 8-byte head of unpacked and packed sizes followed by
  // the packed bytes.
  for (int i = 0; i < 3; ++i) {
    uint32_t packed;
    std::memcpy(&packed, f.data() + at + 4, 4);
    at += 8 + packed;
  }
  uint32_t size;
  std::memcpy(&size, f.data() + at, 4);
  std::memcpy(&c.packed, f.data() + at + 4, 4);
  // c.at is the offset of the level chunk's head, so tests can patch its sizes.
  c.at = at;
  c.data = Inflate(f.data() + at + 8, c.packed, size);
  return c;
}

}  // namespace fixture
