// The two helper images of the view: texture 8888 ("texture1.jpg", a
// neutral light grid for "Textured Room" and flat-coloured faces) and 8889
// ("colored.bmp", the colour of the wireframe batches). Both are made by
// this program; the build writes them beside the programs.
#pragma once

#include <QImage>
#include <string>

#include "render/textures.h"

namespace ruvik {

constexpr const char* kTexturedRoomFile = "texture1.jpg";
constexpr const char* kWireframeFile = "colored.bmp";

// 256 x 256: light grey with a darker grid of 32 pixels and a darker edge,
// so a face's extent reads at a glance and a flat colour stays near itself.
QImage MakeTexturedRoomImage();
// 8 x 8 white: wireframe lines take their vertex colour.
QImage MakeWireframeImage();
// Writes both files into `folder`; false when one cannot be written.
bool WriteHelperImages(const std::string& folder);

// `name` in `programFolder`, else in the current folder; "" when in neither.
std::string FindHelperFile(const std::string& name, const std::string& programFolder);

// Loads 8888 and 8889 from their files (looked up by FindHelperFile). A
// missing or unreadable "texture1.jpg" shows "Error loading texture #1";
// either image then comes from memory so the view stays readable. The atlas
// needs its device. Returns false when 8888 was not loaded from its file.
bool LoadHelperTextures(Td3dTexture_buffer& atlas, const std::string& programFolder);

// The folder of the running program ("" when unknown).
std::string ProgramFolder();

}  // namespace ruvik
