// The 2D map of the current room's sectors, the sector under a picked room
// face, and the two click handlers of the view (3D panel and map) as plain
// functions: what was hit goes in, the selection change and what the
// window must show come out.
#pragma once

#include <QImage>
#include <string>

#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/pickname.h"

namespace ruvik {

constexpr int kSectorPitch = 12;  // pixels per cell: 11 filled and one grid line

// The map of room r of the session's level (24-bit RGB, one 12-pixel cell per
// sector, rows from the bottom), with the session's selected sector framed in
// yellow. A null image when no level is open or r is out of range.
QImage DrawSectorMap(const Session& session, int r);

struct SectorCell {
  int column = -1, row = -1;  // 1-based; -1 for none
  bool operator==(const SectorCell&) const = default;
};

// The sector under face n (1-based) of `kind` (room rectangle or triangle)
// of the room; (-1, -1) for another kind or a face that is not there.
SectorCell FaceToSector(const troom& room, int kind, int n);

// The page the window switches to.
enum class ScenePage { None, FloorData, Items, StaticMeshes };

struct ClickOutcome {
  bool handled = false;     // false: nothing to do
  bool mapChanged = false;  // the sector map must be drawn again
  std::string status;       // status bar panel 1
  ScenePage page = ScenePage::None;
  SectorCell sector;      // the selected sector (room faces, map clicks)
  SectorText floorData;   // its floor data texts
  int item = -1;          // combined item index to select in the item list
  int staticMesh = -1;    // 0-based line of the static mesh list
  StaticInfo staticInfo;  // that static's values
};

// What the click at panel pixel (x, y) hits among the triangles of the last
// rebuild (kind 0 when nothing).
PickName PickAt(const TxGL& gl, const TGLViewport& viewport, int x, int y);

// A left click in the 3D view that picked `hit` (kind 0: nothing). Updates
// the session's sector, item or static selection.
ClickOutcome PanelClick(Session& session, PickName hit);
// A left click at pixel (x, y) of the map of the selected room, whose image
// is `mapHeight` pixels high. Clicks outside the room's cells are ignored.
ClickOutcome MapClick(Session& session, int x, int y, int mapHeight);

}  // namespace ruvik
