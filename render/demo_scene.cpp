/*
 * Sets up the demonstration scene: three batches with batch 1 drawn as wireframe, a checker page
 * added to the atlas, and per frame the geometry emitted through TxGL, then sorted and built onto
 * the device.
 */
#include "render/demo_scene.h"

#include <cstring>

namespace ruvik {

void PrepareDemoBatches(TVertexBuffer_array& batches) {
  batches.Prepare(3);
  batches.items[1].fillMode = FillMode::Wireframe;
  batches.items[1].singleTexture = true;
  batches.items[1].textureId = -1;
}

bool AddDemoTexture(Td3dTexture_buffer& atlas) {
  // The page is left unfreed when the atlas accepts it, and deleted only when AddTexture refuses
  // it.
  auto* pixels = new uint8_t[64 * 64 * 2];
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The page is made of 8 x 8 squares: x = 9, y = 2 gives 1 + 0 = 1, odd, so 0xFFE0; x = 9, y
      // = 8 gives 1 + 1 = 2, even, so 0x001F.
      const uint16_t p = ((x / 8 + y / 8) % 2) ? 0xFFE0 : 0x001F;
      std::memcpy(pixels + 2 * (y * 64 + x), &p, 2);
    }
  if (atlas.AddTexture(kDemoCheckerTexture, 64, 64, pixels, true, 16)) return true;
  delete[] pixels;
  return false;
}

void BuildDemoScene(TxGL& gl, TVertexBuffer_array& batches, RenderDevice& device) {
  gl.Clear(-1);
  gl.LoadIdentity();
  gl.SetBatch(0);
  gl.SetTexture(kDemoCheckerTexture);
  gl.SetColor(255, 255, 255);
  // Faces wound counter-clockwise on screen are culled (as the device
  // promises): every face here runs clockwise as the camera sees it.
  gl.Quad({-2, -1, 0, 0, 0}, {-2, 1, 0, 0, 1}, {0, 1, 0, 1, 1}, {0, -1, 0, 1, 0});
  gl.SetTexture(-1);
  gl.TriangleColored({0.5f, -1, 0, 255, 0, 0, 0, 0}, {1.5f, 1, 0, 0, 0, 255, 0, 0},
                     {2.5f, -1, 0, 0, 255, 0, 0, 0});
  gl.SetBatch(1);
  gl.SetColor(255, 255, 0);
  for (float z : {-1.0f, 1.0f})
    gl.Quad({-1, -1, z, 0, 0}, {-1, 1, z, 0, 0}, {1, 1, z, 0, 0}, {1, -1, z, 0, 0});
  gl.Sort();
  gl.Build(batches, device);
}

}  // namespace ruvik
