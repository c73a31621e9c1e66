/*
 * Turns the level's texture pages into 256 × 256 images and draws pages zoomed over a
 * checkerboard, with object-texture outlines. It maps between page pixels, object textures and the
 * room faces that use them, and exports every page as a PNG. The object-texture index is taken
 * from the low 12 bits of a face's texture field or a texture's textile field.
 */
#include "scene/texture_pages.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "render/textures.h"
#include "scene/room.h"

namespace ruvik {

QImage PageImage(const Ttrlevel& level, int page) {
  const std::vector<uint8_t> rgba = PageToRgba(level, page);
  // An empty RGBA buffer gives a null image.
  if (rgba.empty()) return {};
  QImage image(256, 256, QImage::Format_RGBA8888);
  // Each row copies 256 × 4 = 1024 bytes.
  for (int y = 0; y < 256; ++y)
    std::memcpy(image.scanLine(y), rgba.data() + size_t(y) * 256 * 4, 256 * 4);
  return image;
}

const char* PageSourceForm(const Ttrlevel& level) {
  // 32-bit is reported only from kTR4 on with 32-bit tiles present, 16-bit only above kTR1Addon
  // with 16-bit tiles present, and 8-bit palette otherwise.
  if (level.LevelVersion >= kTR4 && !level.textiles32.empty()) return "32-bit";
  if (level.LevelVersion > kTR1Addon && !level.textiles16.empty()) return "16-bit";
  return "8-bit palette";
}

namespace {

// Corner k of object texture t in page pixels.
QPointF CornerPixel(const ObjectTexture& o, int k) {
  // Corner k reads four bytes: byte 4k+1 is the x pixel, and a nonzero byte 4k adds one; y works
  // the same way from 4k+3 and 4k+2. Bytes {1, 10, 0, 20} give (11, 20).
  return QPointF(o.corners[4 * k + 1] + (o.corners[4 * k] ? 1 : 0),
                 o.corners[4 * k + 3] + (o.corners[4 * k + 2] ? 1 : 0));
}

void Outline(QPainter& p, const Ttrlevel& level, int t, int zoom) {
  const ObjectTexture* o = ObjectTextureAt(level, t);
  if (!o) return;
  QPolygonF polygon;
  const int corners = IsTriangleTexture(level, t) ? 3 : 4;
  for (int k = 0; k < corners; ++k) polygon << CornerPixel(*o, k) * zoom;
  p.drawPolygon(polygon);
}

}  // namespace

QImage PagePicture(const Ttrlevel& level, int page, int zoom, const std::vector<int>& outlined,
                   int highlighted) {
  const QImage source = PageImage(level, page);
  if (source.isNull()) return {};
  // Zoom is held to 1..8, so zoom 3 gives a 768-pixel square.
  zoom = std::clamp(zoom, 1, 8);
  QImage out(256 * zoom, 256 * zoom, QImage::Format_RGB32);
  QPainter p(&out);
  const int cell = 8 * zoom;
  // The checker cells are 8 page pixels wide. At zoom 2 the cell is 16 pixels, and the cell at
  // (16, 0) has (16 + 0) / 16 = 1, which is odd, so it is grey.
  for (int y = 0; y < out.height(); y += cell) {
    for (int x = 0; x < out.width(); x += cell)
      p.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? QColor(204, 204, 204) : Qt::white);
  }
  p.drawImage(QRect(0, 0, out.width(), out.height()), source);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255), 1));
  for (const int t : outlined) Outline(p, level, t, zoom);
  // The highlighted texture is drawn last, in a 2-pixel yellow pen, so it sits over the white
  // outlines.
  if (highlighted >= 0) {
    p.setPen(QPen(QColor(255, 255, 0), 2));
    Outline(p, level, highlighted, zoom);
  }
  return out;
}

std::vector<int> ObjectTexturesOnPage(const Ttrlevel& level, int page) {
  std::vector<int> out;
  const size_t n = Held(level.numObjectTextures, level.objectTextures);
  for (size_t t = 0; t < n; ++t) {
    if ((level.objectTextures[t].textile & 0x0FFF) == page) out.push_back(static_cast<int>(t));
  }
  return out;
}

int ObjectTextureAtPixel(const Ttrlevel& level, int page, int x, int y) {
  int best = -1;
  long bestArea = 0;
  // The smallest containing bounds win, with inclusive edges, so a 4 × 4 texture inside a 16 × 16
  // one is picked. On equal areas the first one stays.
  for (const int t : ObjectTexturesOnPage(level, page)) {
    const TextureBounds b = GetTextureBounds(level, t);
    if (x < b.minX || x > b.maxX || y < b.minY || y > b.maxY) continue;
    const long area = long(b.maxX - b.minX + 1) * (b.maxY - b.minY + 1);
    if (best < 0 || area < bestArea) {
      best = t;
      bestArea = area;
    }
  }
  return best;
}

std::vector<FaceRef> FacesUsingTexture(const Ttrlevel& level, int t) {
  std::vector<FaceRef> out;
  if (t < 0) return out;
  for (int r = 0; r < level.numRooms && size_t(r) < level.rooms.size(); ++r) {
    const troom& room = level.rooms[r];
    const size_t rects = Held(room.numRectangles, room.rectangles10);
    for (size_t n = 0; n < rects; ++n) {
      // Kind 1 is a rectangle and kind 2 a triangle, and face numbers are 1-based.
      if ((room.rectangles10[n].texture & 0x0FFF) == t) out.push_back({r, 1, int(n) + 1});
    }
    const size_t tris = Held(room.numTriangles, room.triangles8);
    for (size_t n = 0; n < tris; ++n) {
      if ((room.triangles8[n].texture & 0x0FFF) == t) out.push_back({r, 2, int(n) + 1});
    }
  }
  return out;
}

int FaceObjectTexture(const Ttrlevel& level, const FaceRef& face) {
  if (face.room < 0 || face.room >= level.numRooms || size_t(face.room) >= level.rooms.size())
    return -1;
  const troom& room = level.rooms[face.room];
  const size_t n = size_t(face.face) - 1;
  if (face.face < 1) return -1;
  if (face.kind == 1 && n < Held(room.numRectangles, room.rectangles10))
    return room.rectangles10[n].texture & 0x0FFF;
  if (face.kind == 2 && n < Held(room.numTriangles, room.triangles8))
    return room.triangles8[n].texture & 0x0FFF;
  return -1;
}

int ExportPages(const Ttrlevel& level, const std::string& folder, bool& ok, std::string& failed) {
  ok = true;
  int written = 0;
  for (int page = 0; page < level.numTextiles; ++page) {
    const QImage image = PageImage(level, page);
    char name[32];
    // Files are named page_000.png, page_001.png and so on.
    std::snprintf(name, sizeof name, "page_%03d.png", page);
    const std::string path = (std::filesystem::path(folder) / name).string();
    // Export stops at the first page that is null or fails to save. The return value counts the
    // pages already written, and `failed` holds the path that failed.
    if (image.isNull() || !image.save(QString::fromStdString(path), "PNG")) {
      ok = false;
      failed = path;
      return written;
    }
    ++written;
  }
  return written;
}

}  // namespace ruvik
