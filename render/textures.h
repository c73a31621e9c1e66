// The texture atlas: device textures by integer id, each kept with the pixel
// block it was made from so it can be re-created on a new device; and the
// conversions that turn a level's texture pages into 5-6-5 pages.
#pragma once

#include <QImage>
#include <QVector>
#include <cstdint>
#include <string>
#include <vector>

#include "render/device.h"
#include "render/memlist.h"

namespace ruvik {

class Ttrlevel;

struct ttexture_record {
  char name[11];  // the id right-aligned in 6 characters: also the entry's key
  TextureHandle texture;
  uint8_t* pixels;  // kept for re-creation
  bool ownsPixels;
  uint16_t width, height, bytesPerPixel;
  TextureFormat format;
  int8_t mipLevels;  // made from level 0 on every (re-)creation
};

class Td3dTexture_buffer {
 public:
  Td3dTexture_buffer() { entries.sortOnInsert = true; }
  ~Td3dTexture_buffer();
  Td3dTexture_buffer(const Td3dTexture_buffer&) = delete;
  Td3dTexture_buffer& operator=(const Td3dTexture_buffer&) = delete;

  // The device textures are made on; may change (a new context).
  void SetDevice(RenderDevice* d) { device = d; }

  void Select(int32_t id);
  TextureHandle CurrentTexture() const { return current; }
  int32_t CurrentId() const { return currentId; }
  bool LoadFromFile(int32_t id, const std::string& fileName);
  // Takes `pixels` (allocated with new[]) when it returns true and
  // `ownsPixels` is set.
  bool AddTexture(int32_t id, int width, int height, uint8_t* pixels, bool ownsPixels,
                  int bitsPerPixel);
  void AddPages(const QImage& bitmap, int32_t firstId);
  // Mip levels 1..maxLevel for the texture of `id` (kept for re-creation);
  // false without such a texture.
  bool SetMipLevels(int32_t id, int maxLevel);
  // -1: every entry; else the entry at that index.
  bool RecreateTextures(int32_t index);
  int32_t Count() const { return entries.Count(); }
  const ttexture_record* Entry(int32_t index) const;
  // Forgets the device textures without releasing them (their context is gone).
  void DropDeviceTextures();

  static std::string KeyOf(int32_t id);

 private:
  void RemoveId(int32_t id);
  ttexture_record* Record(int32_t index) const;

  RenderDevice* device = nullptr;
  Tlistmem entries;
  TextureHandle current = 0;
  int32_t currentId = 0;
};

// 256 system colours from a 768-byte palette (each byte times 4, low 8 bits).
QVector<QRgb> MakePalette(const uint8_t* palette768);
void CopyToBitmap(QImage& bitmap, size_t bytes, const uint8_t* source);
void CopyFromBitmap(const QImage& bitmap, size_t bytes, uint8_t* target);
void Convert1555To565(QImage& bitmap);
uint16_t Convert1555To565(uint16_t pixel);

// Texture page `page` (0-based) of `level` as 256 x 256 RGBA8 texels:
//   std::vector<uint8_t> PageToRgba(const Ttrlevel& level, int page);
// returns 256 * 256 * 4 bytes, rows from the top, each texel R, G, B, A, or an
// empty vector when page is negative or not below level.numTextiles. The
// source is the best form the level holds: the 32-bit pages (fourth and
// fifth games; A8R8G8B8 words, alpha as stored), else the 16-bit pages
// (1-5-5-5 words; top bit set = opaque, clear = alpha 0; 5-bit channels
// widened to 8 bits as (c << 3) | (c >> 2)), else the 8-bit pages (palette
// index, each 6-bit palette value times 4 in 8 bits as MakePalette does;
// index 0 has alpha 0, every other index 255). Texels beyond a block cut
// short are opaque black. The RGB of a see-through texel is kept as stored.
std::vector<uint8_t> PageToRgba(const Ttrlevel& level, int page);

// The level's pages as 32-bit textures firstId.. (A8R8G8B8) with their
// alpha, for the 3D view: see-through texels take the colour of an opaque
// neighbour (so filtering draws no fringe of their stored colour), and each
// page gets the mip levels that never mix two of its object textures
// (PageMipLevels). Returns how many were made.
int BuildTexturePages(const Ttrlevel& level, Td3dTexture_buffer& atlas, int32_t firstId);

// How many mip levels page `page` can have without a texel of any level
// covering pixels of two object textures: the largest L (0..8) such that
// every edge of every object texture on the page (its smallest pixel, and
// its largest pixel + 1) is a multiple of 2^L.
int PageMipLevels(const Ttrlevel& level, int page);

// Draws the level's pages into the atlas with ids firstId.. and returns how
// many were made.
int BuildTextures(const Ttrlevel& level, Td3dTexture_buffer& atlas, int32_t firstId);

}  // namespace ruvik
