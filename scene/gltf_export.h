// glTF 2.0 binary (.glb) files of rooms: the export scene written through
// tinygltf, each texture page used as a PNG with alpha in the binary chunk,
// lighting in the vertex colours (materials unlit, see-through texels
// masked).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/export_scene.h"

namespace ruvik {

// The bytes of a .glb file of `scene`, with the pages of `level`. Throws
// std::runtime_error when the library cannot lay the file out.
std::vector<uint8_t> MakeGlb(const ExportScene& scene, const Ttrlevel& level,
                             const std::string& title);

// BuildExportScene and MakeGlb, then the file replaces `fileName` in one
// step (FileError when it cannot be written). Returns the scene's counts.
ExportCounts ExportGlb(const Session& session, const ExportOptions& options,
                       const std::string& fileName);

}  // namespace ruvik
