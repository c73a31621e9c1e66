// The helper images: made by the program, found beside the program first.
#include "scene/helper_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "level/messages.h"
#include "scene/room.h"
#include "tests/support/test_util.h"

using namespace ruvik;

namespace {

// Runs in `dir` as the current folder, then goes back.
struct InFolder {
  std::filesystem::path before = std::filesystem::current_path();
  // The member initialiser for before runs ahead of this body, so the old folder is saved before
  // the switch, and the destructor can restore it even when an ASSERT leaves the test early.
  explicit InFolder(const std::string& dir) { std::filesystem::current_path(dir); }
  ~InFolder() { std::filesystem::current_path(before); }
};

TEST(HelperImages, WrittenFilesReadBackAsTheImages) {
  TempDir dir;
  // Written into a fresh temporary folder, the helper images must be the only files there, listed
  // as Files reports them.
  ASSERT_TRUE(WriteHelperImages(dir.path));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{kWireframeFile, kTexturedRoomFile}));
  const QImage textured(QString::fromStdString(dir.path + "/" + kTexturedRoomFile));
  // The textured room image is 256 by 256. The pixel checks below rest on that size.
  ASSERT_EQ(textured.size(), QSize(256, 256));
  // Light inside a cell, darker on the grid and the edge.
  EXPECT_GT(qGray(textured.pixel(16, 16)), 200);
  // Pixel (32, 16) sits on a grid line, and it must be at least 20 grey levels darker than the
  // centre of the cell at (16, 16).
  EXPECT_LT(qGray(textured.pixel(32, 16)), qGray(textured.pixel(16, 16)) - 20);
  EXPECT_LT(qGray(textured.pixel(1, 100)), 150);
  const QImage wire(QString::fromStdString(dir.path + "/" + kWireframeFile));
  ASSERT_FALSE(wire.isNull());
  // The mask drops the alpha byte, so only the colour at (3, 3) is compared with white.
  EXPECT_EQ(wire.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(HelperImages, LookedUpBesideTheProgramFirstThenInTheCurrentFolder) {
  TempDir program, current;
  // Only the file's presence matters for the lookup. Its single byte is never read as an image.
  WriteFile(current.path + "/" + kTexturedRoomFile, {1});
  {
    InFolder here(current.path);
    // The program folder is still empty, so the search falls back to the current folder and
    // returns the bare file name, a relative path.
    EXPECT_EQ(FindHelperFile(kTexturedRoomFile, program.path), kTexturedRoomFile);
    WriteFile(program.path + "/" + kTexturedRoomFile, {1});
    // Once the program folder holds the file too, it wins over the copy in the current folder, and
    // the result is joined with that folder.
    EXPECT_EQ(FindHelperFile(kTexturedRoomFile, program.path),
              program.path + "/" + kTexturedRoomFile);
    EXPECT_EQ(FindHelperFile(kWireframeFile, program.path), "");
    // A file found in neither place yields an empty string, with or without a program folder.
    EXPECT_EQ(FindHelperFile(kWireframeFile, ""), "");
  }
}

TEST(HelperImages, LoadedFromTheProgramFolderFromAnyCurrentFolder) {
  TempDir program, elsewhere;
  ASSERT_TRUE(WriteHelperImages(program.path));
  // With the current folder elsewhere, a relative lookup finds nothing, so the textures below can
  // come only from the program folder.
  InFolder here(elsewhere.path);
  RecordingDevice device;
  Td3dTexture_buffer atlas;
  atlas.SetDevice(&device);
  std::vector<std::string> messages;
  // The old handler is kept so that it can be restored at the end. Messages are collected in the
  // meantime.
  const MessageHandler old =
      SetMessageHandler([&](const std::string& m) { messages.push_back(m); });
  EXPECT_TRUE(LoadHelperTextures(atlas, program.path));
  EXPECT_TRUE(messages.empty());
  atlas.Select(kTexturedRoomTexture);
  EXPECT_EQ(atlas.CurrentId(), kTexturedRoomTexture);
  atlas.Select(kWireframeTexture);
  EXPECT_EQ(atlas.CurrentId(), kWireframeTexture);

  // Nowhere to be found: the message, and both images from memory.
  Td3dTexture_buffer bare;
  bare.SetDevice(&device);
  // Neither folder holds the images, so loading reports failure and emits exactly one message.
  // Both texture ids can still be selected afterwards.
  EXPECT_FALSE(LoadHelperTextures(bare, elsewhere.path));
  EXPECT_EQ(messages, (std::vector<std::string>{"Error loading texture #1"}));
  bare.Select(kTexturedRoomTexture);
  EXPECT_EQ(bare.CurrentId(), kTexturedRoomTexture);
  bare.Select(kWireframeTexture);
  EXPECT_EQ(bare.CurrentId(), kWireframeTexture);
  SetMessageHandler(old);
}

}  // namespace
