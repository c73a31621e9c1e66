// The view options of the "&View" menu, read at every scene rebuild. All
// start unchecked but "Lighting".
#pragma once

namespace ruvik {

struct ViewOptions {
  bool hideStaticMesh = false;    // "Hide &Static Mesh" (F2)
  bool hideItems = false;         // "Hide &Items" (F3)
  bool wireframeRoom = false;     // "Wireframe Room" (F4): room faces in batch 1
  bool wireframeObjects = false;  // "Wireframe Objects" (F5): items in batch 1
  bool hideRoomsGridbox = false;  // "Hide Rooms Gridbox": checked means the map is shown
  bool texturedRoom = false;      // "Textured Room": room faces show texture 8888 whole
  bool lighting = true;           // "Lighting" (F6): vertex colours from the file, else full bright
};

}  // namespace ruvik
