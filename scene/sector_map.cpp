/*
 * Draws the 2D sector map of a room and turns clicks into selections. The map is one 12-pixel cell
 * per sector, laid out in column-major sector order with row 1 at the bottom. FaceToSector maps a
 * picked room face to its column and row from its vertices. Clicks in the 3D panel or on the map
 * both end in SectorClicked, which writes the selected column and row into the session.
 * DrawSectorMap reads that selection back when it frames the selected cell in yellow.
 */
#include "scene/sector_map.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace ruvik {

namespace {

constexpr QRgb kCyan = 0xFF00FFFF, kGrey = 0xFF808080, kBlack = 0xFF000000, kMagenta = 0xFFFF00FF,
               kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00;

// Returns null when no level is open, or when r is negative or beyond either the header count or
// the stored rooms.
const troom* RoomAt(const Session& s, int r) {
  if (!s.IsOpen() || r < 0 || r >= s.level.numRooms || size_t(r) >= s.level.rooms.size())
    return nullptr;
  return &s.level.rooms[size_t(r)];
}

// The lookup has two steps, sector index → entry number → group, and gives null when either step
// is out of range.
const tfloordata_group* GroupOf(const FloorData& fd, const Sector& sector) {
  if (sector.floorDataIndex >= fd.entryOfFloorIndex.size()) return nullptr;
  const uint16_t entry = fd.entryOfFloorIndex[sector.floorDataIndex];
  return entry < fd.floorDataEntries.size() ? &fd.floorDataEntries[entry] : nullptr;
}

// Pixels outside the image are skipped, so a frame drawn one pixel outside a cell at the image
// edge still draws its visible part.
void Frame(QImage& image, int left, int top, int right, int bottom) {
  // One-pixel frame, right and bottom exclusive.
  for (int x = left; x < right; ++x) {
    for (int y : {top, bottom - 1})
      if (image.valid(x, y)) image.setPixel(x, y, kYellow);
  }
  for (int y = top; y < bottom; ++y) {
    for (int x : {left, right - 1})
      if (image.valid(x, y)) image.setPixel(x, y, kYellow);
  }
}

}  // namespace

QImage DrawSectorMap(const Session& session, int r) {
  const troom* room = RoomAt(session, r);
  if (!room) return QImage();
  const int numX = room->numXSectors, numZ = room->numZSectors;
  // Sectors beyond those actually stored give null from sectorAt.
  const size_t sectors = std::min<size_t>(size_t(numX) * numZ, room->sectors.size());
  auto sectorAt = [&](int c, int row) -> const Sector* {
    // The sector order is column-major: with numZ = 4, column 2 row 3 is index 1·4 + 2 = 6.
    const size_t i = size_t(c - 1) * numZ + size_t(row - 1);
    return i < sectors ? &room->sectors[i] : nullptr;
  };
  auto border = [&](int c, int row) { return c == 1 || c == numX || row == 1 || row == numZ; };

  // A damaged room can ask for more sectors than any picture can hold: no
  // game room comes near this side, and the picture is not even requested.
  constexpr int kMaxMapSide = 16384;
  // The image is one pixel wider and taller than the cells for the closing grid line. A 20 × 20
  // room gives 241 × 241 pixels.
  const int64_t width = int64_t(numX) * kSectorPitch + 1, height = int64_t(numZ) * kSectorPitch + 1;
  if (width > kMaxMapSide || height > kMaxMapSide) return QImage();
  QImage image(int(width), int(height), QImage::Format_RGB888);
  if (image.isNull()) return QImage();

  // Rooms above the border: their portals lead out of the map.
  std::vector<std::string> scratch;
  // This collects, as text and without duplicates, the room-above numbers of border sectors.
  // Sectors holding 255 are skipped.
  for (int c = 1; c <= numX; ++c)
    for (int row = 1; row <= numZ; ++row) {
      const Sector* s = sectorAt(c, row);
      if (!s || !border(c, row) || s->roomAbove == 255) continue;
      const std::string text = std::to_string(s->roomAbove);
      if (std::find(scratch.begin(), scratch.end(), text) == scratch.end()) scratch.push_back(text);
    }

  image.fill(Qt::black);
  const size_t portals = Held(room->numPortals, room->portals);
  for (int c = 1; c <= numX; ++c)
    for (int row = numZ; row >= 1; --row) {
      const Sector* s = sectorAt(c, row);
      // Later tests override earlier ones. Cyan is the default; grey is used for floor -127 or the
      // border; black for a room below other than 255; then come the portal adjustments; then
      // trigger magenta, death red, and finally unknown green, which wins over all.
      QRgb colour = kCyan;
      const tfloordata_group* g = s ? GroupOf(session.floorData, *s) : nullptr;
      if (s && s->floor == -127) colour = kGrey;
      if (border(c, row)) colour = kGrey;
      if (s && s->roomBelow != 255) colour = kBlack;
      // Each function operand is compared as text with the room-above list (giving grey) and as a
      // number with each portal's adjoining room (giving black). The last match in the loop
      // decides.
      if (g && g->hasPortal && portals > 0) {
        for (size_t p = 0; p < portals; ++p)
          for (const ttrigger_list& f : g->functions) {
            const std::string text = std::to_string(f.operand);
            if (std::find(scratch.begin(), scratch.end(), text) != scratch.end()) {
              colour = kGrey;
            } else if (room->portals[p].adjoiningRoom == f.operand) {
              colour = kBlack;
            }
          }
      }
      if (g && g->hasTrigger) colour = kMagenta;
      if (g && g->hasDeath) colour = kRed;
      if (g && g->hasUnknown) colour = kGreen;
      // Row numZ lands at the top. With numZ = 5, column 1 row 5 starts at (1, 1) and row 1 at (1,
      // 49).
      const int left = 1 + kSectorPitch * (c - 1), top = 1 + kSectorPitch * (numZ - row);
      const uint8_t rgb[3] = {uint8_t(qRed(colour)), uint8_t(qGreen(colour)),
                              uint8_t(qBlue(colour))};
      // An 11 × 11 block is filled, and the cell's twelfth row and column keep the black fill as
      // the grid line.
      for (int y = top; y < top + kSectorPitch - 1; ++y) {
        uchar* p = image.scanLine(y) + 3 * left;
        for (int x = 0; x < kSectorPitch - 1; ++x, p += 3) std::memcpy(p, rgb, 3);
      }
      // A sector the filters match: its inner square takes the filter's tint,
      // a ring of the sector's own colour stays around it.
      if (const uint32_t tint = FilterColour(MatchSector(session.level, session.floorData, r,
                                                         size_t(c - 1) * numZ + size_t(row - 1),
                                                         session.sectorFilters))) {
        // The tint is read as 0xRRGGBB and fills a 7 × 7 square at offsets 2–8, leaving a
        // two-pixel ring of the sector colour. A zero colour means the sector does not match.
        const uint8_t t[3] = {uint8_t(tint >> 16), uint8_t(tint >> 8), uint8_t(tint)};
        for (int y = top + 2; y < top + kSectorPitch - 3; ++y) {
          uchar* p = image.scanLine(y) + 3 * (left + 2);
          for (int x = 2; x < kSectorPitch - 3; ++x, p += 3) std::memcpy(p, t, 3);
        }
      }
      // Two nested yellow frames are drawn: one on the grid lines around the cell, and one on the
      // cell's own outer pixels.
      if (c == session.selectedColumn && row == session.selectedRow) {
        Frame(image, left - 1, top - 1, left + kSectorPitch, top + kSectorPitch);
        Frame(image, left, top, left + kSectorPitch - 1, top + kSectorPitch - 1);
      }
    }
  return image;
}

namespace {
// Returns -1 when any of the four orderings of its arguments holds, otherwise 1. It only chooses
// the direction of a nudge.
int Side(float p1, float p2, float p3, float p4) {
  return ((p4 < p3 && p1 < p2) || (p1 < p4 && p2 < p3) || (p2 > p1 && p3 > p4) ||
          (p3 < p2 && p4 < p1))
             ? -1
             : 1;
}
}  // namespace

SectorCell FaceToSector(const troom& room, int kind, int n) {
  SectorCell cell;
  // Anything other than a room rectangle or triangle gives (-1, -1).
  if (kind != kPickRoomRectangle && kind != kPickRoomTriangle) return cell;
  uint16_t idx[4];
  if (kind == kPickRoomRectangle) {
    const size_t count = Held(room.numRectangles, room.rectangles10);
    if (n < 1 || size_t(n) > count) return cell;
    std::copy_n(room.rectangles10[size_t(n - 1)].vertices, 4, idx);
  } else {
    const size_t count = Held(room.numTriangles, room.triangles8);
    if (n < 1 || size_t(n) > count) return cell;
    std::copy_n(room.triangles8[size_t(n - 1)].vertices, 3, idx);
    // A triangle repeats its third vertex so that the four-corner code below handles both kinds
    // alike.
    idx[3] = idx[2];
  }
  const size_t vertices = Held(room.numVertices, room.vertices8);
  float x[4], z[4];
  for (int k = 0; k < 4; ++k) {
    // Any vertex index past the stored vertices gives (-1, -1).
    if (idx[k] >= vertices) return cell;
    x[k] = room.vertices8[idx[k]].x;
    z[k] = room.vertices8[idx[k]].z;
  }
  // When all four x are equal, the face lies on a constant-x line, so its centre would fall on a
  // sector edge. It is moved one unit to the side that the vertex order selects; the same applies
  // to z below.
  const float xNudge =
      (x[0] == x[1] && x[1] == x[2] && x[2] == x[3]) ? float(Side(z[3], z[2], z[1], z[0])) : 0;
  const float zNudge =
      (z[0] == z[1] && z[1] == z[2] && z[2] == z[3]) ? float(-Side(x[3], x[2], x[1], x[0])) : 0;
  const float minX = *std::min_element(x, x + 4), maxX = *std::max_element(x, x + 4);
  const float minZ = *std::min_element(z, z + 4), maxZ = *std::max_element(z, z + 4);
  const float cx = maxX - (maxX - minX) / 2 + xNudge;
  const float cz = maxZ - (maxZ - minZ) / 2 + zNudge;
  // Sectors are 1024 units wide. A face spanning x 1024..2048 has centre 1536 and lands in column
  // 2. A wall at x = 2048 nudged to 2047 gives column 2, and nudged to 2049 gives column 3.
  cell.column = int(std::trunc(cx / 1024)) + 1;
  cell.row = int(std::trunc(cz / 1024)) + 1;
  return cell;
}

namespace {

// The cell is stored without a range check, so callers must reject cells outside the room first.
ClickOutcome SectorClicked(Session& session, SectorCell cell) {
  ClickOutcome out;
  out.handled = true;
  out.mapChanged = true;
  session.selectedColumn = cell.column;
  session.selectedRow = cell.row;
  out.sector = cell;
  // The status text reads, for example, "Column:3 Row:2".
  out.status = "Column:" + std::to_string(cell.column) + " Row:" + std::to_string(cell.row);
  out.floorData = session.SectorFloorData(cell.column, cell.row);
  out.page = ScenePage::FloorData;
  return out;
}

}  // namespace

PickName PickAt(const TxGL& gl, const TGLViewport& viewport, int x, int y) {
  PickTag tag{};
  return gl.Pick(viewport, x, y, tag) ? PickName::FromTag(tag) : PickName{};
}

ClickOutcome PanelClick(Session& session, PickName hit) {
  ClickOutcome out;
  switch (hit.kind) {
    case kPickRoomRectangle:
    case kPickRoomTriangle: {
      const troom* room = RoomAt(session, session.selectedRoom);
      if (!room) return out;
      return SectorClicked(session, FaceToSector(*room, hit.kind, hit.index));
    }
    case kPickSector: {
      // A filter overlay lies over its sector's floor: the sector is picked.
      const troom* room = RoomAt(session, session.selectedRoom);
      if (!room || hit.index < 1 || room->numZSectors == 0) return out;
      const int k = hit.index - 1;
      // Sector picks are 1-based in column-major order. With numZ = 4, index 6 gives k = 5, so
      // column 2, row 2.
      const SectorCell cell{k / room->numZSectors + 1, k % room->numZSectors + 1};
      // The modulo always keeps the row in range, so only the column is checked.
      if (cell.column > room->numXSectors) return out;
      return SectorClicked(session, cell);
    }
    case kPickItem: {
      if (!session.IsOpen()) return out;
      out.handled = true;
      out.item = hit.index;
      session.SelectItem(hit.index);
      // The item is selected in any case. The upper-cased name is shown only when the index is
      // within the item list.
      if (hit.index < session.itemList.size()) {
        out.status = session.itemList[hit.index];
        for (char& ch : out.status) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      }
      out.page = ScenePage::Items;
      return out;
    }
    case kPickStatic: {
      if (!session.IsOpen()) return out;
      out.handled = true;
      out.status = "STATIC MESH #" + std::to_string(hit.index);
      // The pick's 1-based static number becomes the 0-based line of the static mesh list.
      out.staticMesh = int(hit.index) - 1;
      session.SelectStatic(out.staticMesh, out.staticInfo);
      out.page = ScenePage::StaticMeshes;
      return out;
    }
    default:
      return out;
  }
}

ClickOutcome MapClick(Session& session, int x, int y, int mapHeight) {
  const troom* room = RoomAt(session, session.selectedRoom);
  if (!room || x < 0 || y < 0 || y >= mapHeight) return ClickOutcome{};
  // The column is x / 12 + 1, so x = 30 gives column 3. The row is counted up from the image
  // bottom.
  const SectorCell cell{x / kSectorPitch + 1, (mapHeight - y) / kSectorPitch + 1};
  if (cell.column > room->numXSectors || cell.row > room->numZSectors) return ClickOutcome{};
  return SectorClicked(session, cell);
}

}  // namespace ruvik
