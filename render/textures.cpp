/*
 * Keeps device textures by integer id, each stored with the pixel block, size, format and mip
 * count it was made from, so RecreateTextures can rebuild all of them after DropDeviceTextures or
 * on a new device. Every insertion removes the old entry for the id first, uploads the pixels and
 * makes the new texture current. The free functions turn a level's 8-, 16- or 32-bit texture pages
 * into blocks that AddTexture or AddPages accept. BuildTextures produces 5-6-5 pages, and
 * BuildTexturePages produces A8R8G8B8 pages with alpha and mip levels. CopyToBitmap and
 * CopyFromBitmap move tightly packed rows between blocks and QImage scanlines, which may be
 * padded.
 */
#include "render/textures.h"

#include <QPainter>
#include <cstring>
#include <memory>
#include <new>

#include "level/messages.h"
#include "level/trlevel.h"

namespace ruvik {

// "%6d" right-aligns the id in six characters, so 42 gives "    42" and ids of up to six digits
// all give six-character keys; AddTexture and LoadFromFile write the same text into the record's
// name.
std::string Td3dTexture_buffer::KeyOf(int32_t id) {
  char s[16];
  std::snprintf(s, sizeof s, "%6d", id);
  return s;
}

// Device textures are released only when a device is set; pixel blocks are freed only when the
// entry owns them.
Td3dTexture_buffer::~Td3dTexture_buffer() {
  for (int32_t i = 0; i < entries.Count(); ++i) {
    if (ttexture_record* r = Record(i)) {
      if (device && r->texture) device->ReleaseTexture(r->texture);
      if (r->ownsPixels) delete[] r->pixels;
    }
  }
  entries.Clear();
}

ttexture_record* Td3dTexture_buffer::Record(int32_t index) const {
  return static_cast<ttexture_record*>(entries.Get(index));
}

const ttexture_record* Td3dTexture_buffer::Entry(int32_t index) const { return Record(index); }

// An unknown id clears the selection to handle 0 and id -1, so a caller can test CurrentId for a
// failed select.
void Td3dTexture_buffer::Select(int32_t id) {
  const ttexture_record* r = static_cast<const ttexture_record*>(entries.GetByKey(KeyOf(id)));
  if (r) {
    current = r->texture;
    currentId = id;
  } else {
    current = 0;
    currentId = -1;
  }
}

// Does nothing for an id with no entry; otherwise frees the owned pixels and the device texture
// before the entry itself goes.
void Td3dTexture_buffer::RemoveId(int32_t id) {
  const int32_t at = entries.Find(KeyOf(id));
  if (at < 0) return;
  ttexture_record* r = Record(at);
  if (r->ownsPixels) delete[] r->pixels;
  if (device && r->texture) device->ReleaseTexture(r->texture);
  entries.Delete(at);
  entries.Pack();
}

namespace {

// Maps a bit depth to the device format; 15 is the 1-5-5-5 layout with alpha and 16 is 5-6-5, and
// any other depth is refused.
bool FormatOf(int bits, TextureFormat& format) {
  switch (bits) {
    case 15:
      format = TextureFormat::A1R5G5B5;
      return true;
    case 16:
      format = TextureFormat::R5G6B5;
      return true;
    case 24:
      format = TextureFormat::R8G8B8;
      return true;
    case 32:
      format = TextureFormat::A8R8G8B8;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Td3dTexture_buffer::AddTexture(int32_t id, int width, int height, uint8_t* pixels,
                                    bool ownsPixels, int bits) {
  TextureFormat format;
  const bool valid = FormatOf(bits, format);
  // The old entry for the id goes before any check, so a call that then returns false still leaves
  // the id without a texture.
  RemoveId(id);
  if (!valid || !device) return false;
  const TextureHandle t = device->CreateTexture(width, height, format);
  if (!t) return false;
  device->UploadTexture(t, pixels);
  // The record is built in a byte block because the list takes ownership of raw blocks under a
  // text key.
  auto block = std::make_unique<uint8_t[]>(sizeof(ttexture_record));
  auto* r = new (block.get()) ttexture_record{};
  std::snprintf(r->name, sizeof r->name, "%6d", id);
  r->texture = t;
  r->pixels = pixels;
  r->ownsPixels = ownsPixels;
  r->width = static_cast<uint16_t>(width);
  r->height = static_cast<uint16_t>(height);
  r->bytesPerPixel = static_cast<uint16_t>(BytesPerPixel(format));
  r->format = format;
  entries.Add(KeyOf(id), std::move(block));
  current = t;
  currentId = id;
  return true;
}

namespace {
// Gives the smallest power of two, starting at 2, that is at least v: 1 gives 2, 256 stays 256 and
// 300 gives 512; values up to 0 or above 8192 pass through unchanged.
int PowerOfTwo(int v) {
  if (v <= 0 || v > 8192) return v;
  int p = 2;
  while (p < v) p *= 2;
  return p;
}
}  // namespace

bool Td3dTexture_buffer::LoadFromFile(int32_t id, const std::string& fileName) {
  QImage picture;
  if (!picture.load(QString::fromStdString(fileName)) || !device) return false;
  // Both edges are stretched to powers of two, ignoring aspect ratio, before the conversion to
  // 16-bit 5-6-5.
  const int w = PowerOfTwo(picture.width()), h = PowerOfTwo(picture.height());
  const QImage bitmap = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB16);
  // Two bytes per texel with rows packed; CopyFromBitmap copies row by row, so any scanline
  // padding in the QImage is skipped.
  const size_t bytes = size_t(w) * h * 2;
  std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
  CopyFromBitmap(bitmap, bytes, block.get());
  // The texture is made before the old entry is removed, so a failed creation leaves the id's
  // previous texture in place, and the block is freed by its unique_ptr.
  const TextureHandle t = device->CreateTexture(w, h, TextureFormat::R5G6B5);
  if (!t) return false;
  RemoveId(id);
  device->UploadTexture(t, block.get());
  auto entry = std::make_unique<uint8_t[]>(sizeof(ttexture_record));
  auto* r = new (entry.get()) ttexture_record{};
  std::snprintf(r->name, sizeof r->name, "%6d", id);
  r->texture = t;
  // Ownership of the pixels passes to the record only here, after every step that can fail.
  r->pixels = block.release();
  r->ownsPixels = true;
  r->width = static_cast<uint16_t>(w);
  r->height = static_cast<uint16_t>(h);
  r->bytesPerPixel = 2;
  r->format = TextureFormat::R5G6B5;
  entries.Add(KeyOf(id), std::move(entry));
  current = t;
  currentId = id;
  return true;
}

// Splits a 256-wide 5-6-5 bitmap into 256 x 256 pages with ids firstId upwards: a 256 x 768 bitmap
// gives ids firstId to firstId + 2.
void Td3dTexture_buffer::AddPages(const QImage& bitmap, int32_t firstId) {
  // Any other format returns silently, with no message.
  if (bitmap.format() != QImage::Format_RGB16) return;
  if (bitmap.width() != 256) {
    ShowMessage("width have to be 256 pixels");
    return;
  }
  if (bitmap.height() % 256 != 0) {
    ShowMessage("Height have to be multiple of 256 pixels");
    return;
  }
  const size_t pageBytes = 256 * 256 * 2;
  const int pages = bitmap.height() / 256;
  std::vector<uint8_t> all(pageBytes * pages);
  CopyFromBitmap(bitmap, all.size(), all.data());
  for (int k = 0; k < pages; ++k) {
    auto* block = new uint8_t[pageBytes];
    std::memcpy(block, all.data() + k * pageBytes, pageBytes);
    // Each page gets its own block so that every record owns and frees its pixels independently; a
    // page AddTexture refuses is freed here.
    if (!AddTexture(firstId + k, 256, 256, block, true, 16)) delete[] block;
  }
}

bool Td3dTexture_buffer::SetMipLevels(int32_t id, int maxLevel) {
  const int32_t at = entries.Find(KeyOf(id));
  ttexture_record* r = at < 0 ? nullptr : Record(at);
  if (!r || !r->texture || !device) return false;
  // The count is clamped to 0..12 and stored in the record so that RecreateTextures can apply it
  // again.
  r->mipLevels = int8_t(std::clamp(maxLevel, 0, 12));
  device->SetMipLevels(r->texture, r->mipLevels);
  return true;
}

bool Td3dTexture_buffer::RecreateTextures(int32_t index) {
  if (entries.Count() == 0 || index >= entries.Count() || !device) return false;
  // Any negative index, not only -1, means every entry.
  const int32_t first = index < 0 ? 0 : index, last = index < 0 ? entries.Count() - 1 : index;
  for (int32_t i = first; i <= last; ++i) {
    ttexture_record* r = Record(i);
    if (!r) continue;
    // DropDeviceTextures zeroes the handles first, so textures of a lost context are not released
    // here.
    if (r->texture) device->ReleaseTexture(r->texture);
    // Each entry is re-created in its own format.
    r->texture = device->CreateTexture(r->width, r->height, r->format);
    // Stops at the first entry whose texture can't be made, leaving the entries after it
    // untouched.
    if (!r->texture) return false;
    device->UploadTexture(r->texture, r->pixels);
    if (r->mipLevels > 0) device->SetMipLevels(r->texture, r->mipLevels);
  }
  return true;
}

// The pixel blocks stay, so RecreateTextures can rebuild from them; currentId is left as it was.
void Td3dTexture_buffer::DropDeviceTextures() {
  for (int32_t i = 0; i < entries.Count(); ++i)
    if (ttexture_record* r = Record(i)) r->texture = 0;
  current = 0;
}

// Palette bytes are 6-bit values scaled by 4, so 63 becomes 252; the mask keeps only the low 8
// bits of larger inputs.
QVector<QRgb> MakePalette(const uint8_t* p) {
  QVector<QRgb> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = qRgb((p[3 * i] * 4) & 0xFF, (p[3 * i + 1] * 4) & 0xFF, (p[3 * i + 2] * 4) & 0xFF);
  return colours;
}

namespace {
// Depths other than 8, 24 and 32 count as 2 bytes per pixel, which covers the 16-bit formats used
// here.
int BitmapBytesPerPixel(const QImage& b) {
  switch (b.depth()) {
    case 8:
      return 1;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 2;
  }
}
}  // namespace

namespace {
// Rows of a copy of `bytes` bytes between a block and a bitmap: the row
// length, how many rows, and the bytes of each (one short row when the
// block is smaller than a row).
struct RowPlan {
  size_t row = 0, rows = 0, rowBytes = 0;
  // Example for a 256-wide 16-bit bitmap: the row length is 512 bytes, 1300 bytes give 2 full rows
  // (the last 276 bytes are not copied), and 300 bytes give one row of 300 bytes.
  RowPlan(const QImage& bitmap, size_t bytes) {
    row = size_t(BitmapBytesPerPixel(bitmap)) * bitmap.width();
    if (row == 0) return;
    rows = bytes / row;
    rowBytes = row;
    if (bytes < row) {
      rows = 1;
      rowBytes = bytes;
    }
    // Never more rows than the bitmap has, whatever the byte count.
    rows = std::min<size_t>(rows, bitmap.height());
  }
};
}  // namespace

void CopyToBitmap(QImage& bitmap, size_t bytes, const uint8_t* source) {
  const RowPlan plan(bitmap, bytes);
  for (size_t y = 0; y < plan.rows; ++y)
    std::memcpy(bitmap.scanLine(int(y)), source + y * plan.row, plan.rowBytes);
}

void CopyFromBitmap(const QImage& bitmap, size_t bytes, uint8_t* target) {
  const RowPlan plan(bitmap, bytes);
  for (size_t y = 0; y < plan.rows; ++y)
    std::memcpy(target + y * plan.row, bitmap.constScanLine(int(y)), plan.rowBytes);
}

// Moves red from bits 10-14 to 11-15 and places the 5-bit green in the top of the 6-bit field; a
// pixel without its top bit becomes magenta (31, 0, 31), so 0xFC00 becomes 0xF800 while 0x7C00
// becomes 0xF81F.
uint16_t Convert1555To565(uint16_t p) {
  unsigned blue = p & 0x1F, green = (p >> 5) & 0x1F, red = (p >> 10) & 0x1F;
  if (!(p & 0x8000)) {
    red = 31;
    green = 0;
    blue = 31;
  }
  return static_cast<uint16_t>(red * 2048 + green * 64 + blue);
}

// Converts in place and assumes a 16-bit bitmap, reading each scanline as 16-bit words.
void Convert1555To565(QImage& bitmap) {
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* line = reinterpret_cast<uint16_t*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) line[x] = Convert1555To565(line[x]);
  }
}

std::vector<uint8_t> PageToRgba(const Ttrlevel& level, int page) {
  static constexpr size_t kTexels = 256 * 256;
  // Offsets into every source block start at page * 65536 texels.
  if (page < 0 || page >= level.numTextiles) return {};
  std::vector<uint8_t> rgba(kTexels * 4);
  for (size_t i = 0; i < kTexels; ++i) rgba[4 * i + 3] = 255;  // opaque black where cut
  const size_t first = size_t(page) * kTexels;
  // Texels the block holds for this page: a 16-bit block of 3 * 65536 + 500 texels gives 500 for
  // page 3 and 0 for page 4.
  auto held = [first](const Bytes& block, size_t bytesPerTexel) {
    const size_t texels = block.size() / bytesPerTexel;
    return texels > first ? std::min(kTexels, texels - first) : size_t(0);
  };
  uint8_t* out = rgba.data();
  // 32-bit pages are preferred when the version allows them; an empty block falls back to the next
  // form.
  if (level.LevelVersion >= kTR4 && !level.textiles32.empty()) {
    const uint8_t* in = level.textiles32.data() + first * 4;  // B, G, R, A
    for (size_t i = 0, n = held(level.textiles32, 4); i < n; ++i) {
      out[4 * i] = in[4 * i + 2];
      out[4 * i + 1] = in[4 * i + 1];
      out[4 * i + 2] = in[4 * i];
      out[4 * i + 3] = in[4 * i + 3];
    }
  } else if (level.LevelVersion > kTR1Addon && !level.textiles16.empty()) {
    const uint8_t* in = level.textiles16.data() + first * 2;
    // Replicates the top bits into the low bits, so 31 widens to 255 and 16 to 132.
    auto widen = [](unsigned c) { return uint8_t((c << 3) | (c >> 2)); };
    for (size_t i = 0, n = held(level.textiles16, 2); i < n; ++i) {
      const unsigned p = unsigned(in[2 * i]) | unsigned(in[2 * i + 1]) << 8;
      out[4 * i] = widen((p >> 10) & 0x1F);
      out[4 * i + 1] = widen((p >> 5) & 0x1F);
      out[4 * i + 2] = widen(p & 0x1F);
      out[4 * i + 3] = (p & 0x8000) ? 255 : 0;
    }
  } else {
    // The 8-bit path is taken for the earliest versions or when neither wider block is present.
    const uint8_t* in = level.textiles8.data() + first;
    const uint8_t* palette = level.Palette;
    for (size_t i = 0, n = held(level.textiles8, 1); i < n; ++i) {
      const unsigned index = in[i];
      for (int c = 0; c < 3; ++c) out[4 * i + c] = uint8_t(palette[3 * index + c] * 4);
      out[4 * i + 3] = index == 0 ? 0 : 255;
    }
  }
  return rgba;
}

// Example: an object texture covering x 0..63 and y 64..127 gives edges 0, 64, 64 and 128, so
// align settles at 64 and the page gets 6 levels; a width ending on an odd edge drives align down
// to 1 and gives 0.
int PageMipLevels(const Ttrlevel& level, int page) {
  int align = 256;
  auto fit = [&align](int edge) {
    while (align > 1 && edge % align != 0) align /= 2;
  };
  const size_t n = Held(level.numObjectTextures, level.objectTextures);
  for (size_t t = 0; t < n; ++t) {
    const ObjectTexture& o = level.objectTextures[t];
    // Only the low 12 bits of textile name the page; the upper bits are ignored here.
    if ((o.textile & 0x0FFF) != page) continue;
    const uint8_t* c = o.corners;  // x coordinate, x pixel, y coordinate, y pixel
    // A corner whose pixel bytes are both zero in either pattern marks a triangle, and only its
    // first three corners are measured.
    const bool triangle = (c[13] == 0 && c[15] == 0) || (c[12] == 0 && c[14] == 0);
    int minX = c[1], maxX = c[1], minY = c[3], maxY = c[3];
    for (int k = 1; k < (triangle ? 3 : 4); ++k) {
      minX = std::min<int>(minX, c[4 * k + 1]);
      maxX = std::max<int>(maxX, c[4 * k + 1]);
      minY = std::min<int>(minY, c[4 * k + 3]);
      maxY = std::max<int>(maxY, c[4 * k + 3]);
    }
    for (int edge : {minX, maxX + 1, minY, maxY + 1}) fit(edge);
  }
  // align is always a power of two, so levels is its exact log2: 256 gives 8.
  int levels = 0;
  while ((1 << levels) < align) ++levels;
  return levels;
}

namespace {

// See-through texels take the mean colour of their opaque 4-neighbours
// (black without any), so that filtering next to them shows no fringe.
void BleedIntoSeeThrough(std::vector<uint8_t>& rgba) {
  // Reads from a copy, so a texel filled in this pass never feeds its neighbours; only a one-texel
  // ring around opaque areas takes colour, and texels further in become black.
  const std::vector<uint8_t> in = rgba;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* t = &rgba[4 * (y * 256 + x)];
      // Alpha below 128 counts as see-through; the alpha is never changed.
      if (t[3] >= 128) continue;
      int sum[3] = {0, 0, 0}, count = 0;
      const int near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& p : near) {
        if (p[0] < 0 || p[0] > 255 || p[1] < 0 || p[1] > 255) continue;
        const uint8_t* o = &in[4 * (p[1] * 256 + p[0])];
        if (o[3] < 128) continue;
        for (int c = 0; c < 3; ++c) sum[c] += o[c];
        ++count;
      }
      // Integer mean: opaque neighbours (200, 0, 0) and (100, 100, 0) give (150, 50, 0).
      for (int c = 0; c < 3; ++c) t[c] = count ? uint8_t(sum[c] / count) : 0;
    }
  }
}

}  // namespace

int BuildTexturePages(const Ttrlevel& level, Td3dTexture_buffer& atlas, int32_t firstId) {
  const int n = std::max(level.numTextiles, 0);
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t> rgba = PageToRgba(level, k);
    BleedIntoSeeThrough(rgba);
    auto* block = new uint8_t[rgba.size()];
    // The device block is allocated with new[] because AddTexture takes ownership of it when it
    // succeeds.
    for (size_t i = 0; i < rgba.size(); i += 4) {  // R, G, B, A to the device's B, G, R, A
      block[i] = rgba[i + 2];
      block[i + 1] = rgba[i + 1];
      block[i + 2] = rgba[i];
      block[i + 3] = rgba[i + 3];
    }
    if (!atlas.AddTexture(firstId + k, 256, 256, block, true, 32)) {
      delete[] block;
      continue;
    }
    atlas.SetMipLevels(firstId + k, PageMipLevels(level, k));
  }
  // Returns the page count even when some pages were refused.
  return n;
}

int BuildTextures(const Ttrlevel& level, Td3dTexture_buffer& atlas, int32_t firstId) {
  const int n = std::max(level.numTextiles, 0);
  if (n == 0) return 0;
  // All pages are stacked in one 256-wide image; AddPages later cuts it back into 256-row pages.
  QImage pages(256, n * 256, QImage::Format_RGB16);
  const size_t pixels = size_t(256) * 256 * n;
  if (level.LevelVersion > kTR1Addon) {
    // The 16-bit pages; a block shorter than its pages leaves them black.
    pages.fill(0);
    CopyToBitmap(pages, std::min(pixels * 2, level.textiles16.size()), level.textiles16.data());
    Convert1555To565(pages);
  } else {
    // 8-bit pages go through an indexed image with the scaled palette, and QPainter converts them
    // into the 5-6-5 image.
    QImage work(256, n * 256, QImage::Format_Indexed8);
    work.setColorTable(MakePalette(level.Palette));
    work.fill(0);
    CopyToBitmap(work, std::min(pixels, level.textiles8.size()), level.textiles8.data());
    QPainter painter(&pages);
    painter.drawImage(0, 0, work);
  }
  atlas.AddPages(pages, firstId);
  return pages.height() / 256;
}

}  // namespace ruvik
