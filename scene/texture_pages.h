// The level's texture pages as pictures: each page as RGBA (see-through
// texels kept), shown over a checkerboard, with its object textures
// outlined; which faces use an object texture; pages written as PNG files.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "level/trlevel.h"

namespace ruvik {

// Page k as 256 x 256 RGBA8888 with its alpha; a null image for no such page.
QImage PageImage(const Ttrlevel& level, int page);
// The form the pages are taken from: "32-bit", "16-bit" or "8-bit palette".
const char* PageSourceForm(const Ttrlevel& level);

// `page` drawn over a grey checkerboard (see-through texels show the
// board), scaled by `zoom`, with the outlines of `outlined` object textures
// (white) and of `highlighted` (yellow; -1 none). Non-page textures skipped.
QImage PagePicture(const Ttrlevel& level, int page, int zoom, const std::vector<int>& outlined,
                   int highlighted);

// Object textures drawn from page k, in index order.
std::vector<int> ObjectTexturesOnPage(const Ttrlevel& level, int page);
// The object texture of page k whose pixel bounds hold (x, y), the smallest
// when several do; -1 when none.
int ObjectTextureAtPixel(const Ttrlevel& level, int page, int x, int y);

// A room face: kind 1 rectangle, 2 triangle; face 1-based as picking numbers it.
struct FaceRef {
  int room = 0, kind = 1, face = 1;
  bool operator==(const FaceRef&) const = default;
};
// Every room face whose texture word names object texture t, rooms in order,
// rectangles before triangles.
std::vector<FaceRef> FacesUsingTexture(const Ttrlevel& level, int t);
// The object texture a room face draws with; -1 for no such face.
int FaceObjectTexture(const Ttrlevel& level, const FaceRef& face);

// Writes every page to `folder`/page_NNN.png (RGBA, alpha kept). Returns
// the number written; stops with false in `ok` at the first file that
// cannot be written (its name in `failed`).
int ExportPages(const Ttrlevel& level, const std::string& folder, bool& ok, std::string& failed);

}  // namespace ruvik
