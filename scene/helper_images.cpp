/*
 * Draws the two helper images in memory, writes them as files for the build, finds them at run
 * time and loads them into the texture atlas. When a file is missing or fails to load,
 * LoadHelperTextures falls back to the image drawn in memory. FindHelperFile looks first in the
 * folder that ProgramFolder reports and then in the current folder.
 */
#include "scene/helper_images.h"

#include <QPainter>
#include <cstring>
#include <filesystem>
#include <memory>

#include "level/messages.h"
#include "scene/room.h"

namespace ruvik {

QImage MakeTexturedRoomImage() {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(QColor(224, 224, 224));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Grid lines every 32 pixels are drawn first, and then the 3-pixel border is drawn over
      // them.
      if (x % 32 == 0 || y % 32 == 0) image.setPixel(x, y, qRgb(176, 176, 176));
      if (x < 3 || y < 3 || x > 252 || y > 252) image.setPixel(x, y, qRgb(128, 128, 128));
    }
  return image;
}

QImage MakeWireframeImage() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

bool WriteHelperImages(const std::string& folder) {
  const std::filesystem::path dir(folder);
  // Both files are attempted even when the first one fails; the JPEG is saved at quality 95.
  const bool a = MakeTexturedRoomImage().save(
      QString::fromStdString((dir / kTexturedRoomFile).string()), "JPG", 95);
  const bool b =
      MakeWireframeImage().save(QString::fromStdString((dir / kWireframeFile).string()), "BMP");
  return a && b;
}

std::string FindHelperFile(const std::string& name, const std::string& programFolder) {
  // The error_code overloads report filesystem errors through ec instead of throwing them.
  std::error_code ec;
  if (!programFolder.empty()) {
    const std::filesystem::path p = std::filesystem::path(programFolder) / name;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  if (std::filesystem::is_regular_file(name, ec)) return name;
  return "";
}

std::string ProgramFolder() {
  std::error_code ec;
  // Reads the /proc/self/exe link; on a system without it, the error yields "".
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "" : exe.parent_path().string();
}

namespace {

// Converts the image to RGB16, 2 bytes per pixel. The pixel block passes to the atlas only when
// AddTexture succeeds; otherwise the unique_ptr frees it.
bool AddFromImage(Td3dTexture_buffer& atlas, int32_t id, const QImage& image) {
  const QImage bitmap = image.convertToFormat(QImage::Format_RGB16);
  const size_t bytes = size_t(bitmap.width()) * bitmap.height() * 2;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
  CopyFromBitmap(bitmap, bytes, pixels.get());
  if (!atlas.AddTexture(id, bitmap.width(), bitmap.height(), pixels.get(), true, 16)) return false;
  pixels.release();  // the atlas owns it now
  return true;
}

}  // namespace

bool LoadHelperTextures(Td3dTexture_buffer& atlas, const std::string& programFolder) {
  const std::string textured = FindHelperFile(kTexturedRoomFile, programFolder);
  // A failure here shows the message and makes the function return false, even though the fallback
  // image is then added.
  const bool loaded = !textured.empty() && atlas.LoadFromFile(kTexturedRoomTexture, textured);
  if (!loaded) {
    ShowMessage("Error loading texture #1");
    AddFromImage(atlas, kTexturedRoomTexture, MakeTexturedRoomImage());
  }
  const std::string wire = FindHelperFile(kWireframeFile, programFolder);
  // A missing or unreadable wireframe file falls back silently, and this does not affect the
  // result.
  if (wire.empty() || !atlas.LoadFromFile(kWireframeTexture, wire))
    AddFromImage(atlas, kWireframeTexture, MakeWireframeImage());
  return loaded;
}

}  // namespace ruvik
