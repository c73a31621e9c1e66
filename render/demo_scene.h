// The view engine's demonstration scene: a textured quad, a coloured
// triangle and a wireframe cube in two batches. Shared by render-demo and the
// test that reads back what a shown panel displays.
#pragma once

#include "render/textures.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"

namespace ruvik {

constexpr int32_t kDemoCheckerTexture = 1;

// Batch 0 solid, batch 1 wireframe; three batches.
void PrepareDemoBatches(TVertexBuffer_array& batches);
// A 64 x 64 checker page (blue and yellow) as texture kDemoCheckerTexture.
bool AddDemoTexture(Td3dTexture_buffer& atlas);
// Emits the scene, sorts and builds it.
void BuildDemoScene(TxGL& gl, TVertexBuffer_array& batches, RenderDevice& device);

}  // namespace ruvik
