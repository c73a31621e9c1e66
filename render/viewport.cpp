/*
 * Keeps a fixed registry of viewports and draws a viewport's batch list through its render device
 * only on request: DrawFrame either asks the host panel for a frame or renders at once. Render
 * builds the scene once through the render callback, lets the camera write the viewport's view
 * matrix, sets the projection and world transforms, then draws each batch's triangle ranges with
 * their textures. The mouse and wheel handlers change rotation, camera position and zoom, keeping
 * saved values so each drag continues from where the last one ended. RecreateDevices clears buffer
 * handles and sceneBuilt so the next render rebuilds them.
 */
#include "render/viewport.h"

#include <algorithm>
#include <cmath>

namespace ruvik {

namespace {
constexpr int kMaxViewports = 16;
// Slots fill in construction order and are never reused; a destroyed viewport leaves nullptr
// behind, so Registered can return null for an index below RegistryCount.
TGLViewport* registry[kMaxViewports] = {};
int registryCount = 0;
constexpr float kFieldOfView = 0.7853982f;
}  // namespace

void TVertexBuffer_array::Prepare(int n) {
  count = n;
  // Each batch becomes a default one with no buffer and zero triangles, so Render draws no
  // triangles of it until the vertex layer fills it.
  items.assign(n, Tvbuffer{});
}

uint32_t WindowColorToArgb(uint32_t c) {
  // Swaps the low and high bytes: 0x00336699 gives red 0x99, green 0x66 and blue 0x33, so the
  // result is 0xFF996633.
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void TGLCamera::UpdateView(RenderDevice* device) {
  // Does nothing until SetCamera has pointed viewMatrix at a viewport's view.
  if (!viewMatrix) return;
  *viewMatrix = Identity();
  const float f = static_cast<float>(positionFactor);
  // Eye and target differ only by 5 in Z, so the camera always looks along −Z, and a larger zoom
  // moves both towards −Z; Y is negated and the up vector is (0, −1, 0).
  const Vec3 eye{X * f, -Y * f, static_cast<float>(Z - zoom)};
  const Vec3 at{X * f, -Y * f, static_cast<float>(Z - zoom - 5)};
  *viewMatrix = LookAtLH(eye, at, Vec3{0, -1, 0});
  if (device) device->SetTransform(TransformKind::View, *viewMatrix);
}

TGLViewport::TGLViewport() {
  // A viewport past kMaxViewports is simply not registered.
  if (registryCount < kMaxViewports) registry[registryCount++] = this;
}

TGLViewport::~TGLViewport() {
  for (int i = 0; i < registryCount; ++i)
    if (registry[i] == this) registry[i] = nullptr;
}

int TGLViewport::RegistryCount() { return registryCount; }
TGLViewport* TGLViewport::Registered(int i) {
  return i >= 0 && i < registryCount ? registry[i] : nullptr;
}

Matrix TGLViewport::ProjectionMatrix() const {
  // Without a panel, or with a zero height, the aspect falls back to 1.
  const int w = panel ? panel->Width() : 1, h = panel ? panel->Height() : 1;
  const float aspect = h > 0 ? float(w) / float(h) : 1.0f;
  return PerspectiveFovLH(kFieldOfView, aspect, 0.1f, 1000.0f);
}

void TGLViewport::AttachPanel(HostPanel* p) {
  panel = p;
  if (panel) panel->SetBackgroundColor(backgroundColor);
  // A camera set later overwrites this view on its next UpdateView.
  view = LookAtLH(Vec3{0, 0, 5}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
  projection = ProjectionMatrix();
  if (device) {
    device->SetTransform(TransformKind::View, view);
    device->SetTransform(TransformKind::Projection, projection);
    device->SetDefaultStates();
  }
}

void TGLViewport::SetBackgroundColor(uint32_t c) {
  backgroundColor = c;
  if (panel) panel->SetBackgroundColor(c);
}

void TGLViewport::SetCamera(TGLCamera* c) {
  camera = c;
  // The camera keeps a pointer to this viewport's view member and writes into it on each
  // UpdateView.
  if (camera) camera->viewMatrix = &view;
}

void TGLViewport::DrawFrame() {
  if (panel) {
    panel->RequestFrame();
  } else {
    Render();
  }
}

void TGLViewport::Rebuild() {
  // Clearing sceneBuilt makes the next Render call the render callback again.
  sceneBuilt = 0;
  DrawFrame();
}

Matrix TGLViewport::WorldMatrix() const {
  // Rotations are mouse pixels over rotationDivisor (50 without a camera): a 100-pixel drag turns
  // 2 radians.
  const double d = camera ? camera->rotationDivisor : 50;
  return RotationY(float(rotationY / d)) * RotationX(float(-rotationX / d)) *
         RotationZ(float(rotationZ / d)) *
         Translation(float(translationX), float(translationY), float(translationZ));
}

void TGLViewport::BuildScene() {
  // Without a device the callback is not run and sceneBuilt stays 0, so the callback runs on the
  // first render that has a device.
  if (!device || sceneBuilt != 0) return;
  renderCallback();
  sceneBuilt = 1;
}

void TGLViewport::Render() {
  if (!device) return;
  BuildScene();
  if (panel) device->SetSurfaceSize(panel->Width(), panel->Height());
  // The camera writes its view before the projection is recomputed from the current panel size.
  if (camera) camera->UpdateView(device);
  projection = ProjectionMatrix();
  device->SetTransform(TransformKind::Projection, projection);
  device->Clear(WindowColorToArgb(backgroundColor));
  device->BeginScene();
  world = WorldMatrix();
  device->SetTransform(TransformKind::World, world);
  if (batchList) {
    for (Tvbuffer& b : batchList->items) {
      // A blended batch with nothing in it costs no device call.
      if (b.blended && (b.triangleCount == 0 || b.vertexBuffer == 0)) continue;
      device->SetStream(b.vertexBuffer);
      device->SetFillMode(b.fillMode);
      auto bind = [&](int32_t id, int32_t fallback) {
        TextureHandle t = 0;
        if (atlas && id != kUntexturedId) {
          atlas->Select(id);
          // An id the atlas does not hold falls back to the batch's own texture.
          if (atlas->CurrentId() < 0) atlas->Select(fallback);
          t = atlas->CurrentTexture();
        }
        device->BindTexture(t);
      };
      if (atlas) {
        atlas->Select(b.textureId);
        device->BindTexture(atlas->CurrentTexture());
      } else {
        device->BindTexture(0);
      }
      if (b.triangleCount == 0 || b.vertexBuffer == 0) continue;
      // Wireframe or single-texture batches draw as one range with the batch texture; otherwise
      // each of rangeCount ranges takes its own triangle count and texture, using zero triangles
      // and the batch texture where the vectors are short.
      const bool whole = b.singleTexture || b.fillMode == FillMode::Wireframe;
      const uint32_t ranges = whole ? 1 : b.rangeCount;
      uint32_t start = 0;
      if (b.blended) device->SetBlending(true);
      for (uint32_t r = 0; r < ranges; ++r) {
        const uint32_t triangles =
            whole ? b.triangleCount : (r < b.rangeTriangles.size() ? b.rangeTriangles[r] : 0);
        const int32_t texture =
            whole ? b.textureId : (r < b.rangeTextures.size() ? b.rangeTextures[r] : b.textureId);
        bind(texture, b.textureId);
        // Never draw past what the buffer holds.
        const uint32_t room =
            (uint32_t(b.capacity) / 3 > start / 3) ? uint32_t(b.capacity) / 3 - start / 3 : 0;
        const uint32_t n = std::min(triangles, room);
        if (n > 0) device->DrawTriangles(start, n);
        // Start advances by the full count even when the draw was clipped, so later ranges keep
        // their offsets.
        start += triangles * 3;
      }
      if (b.blended) device->SetBlending(false);
    }
  }
  device->EndScene();
  device->Present();
}

void TGLViewport::FitView() {
  // Centres the camera on the box and scales it to fit 6 by 4 units: a box 12 wide and 2 high
  // gives f = 0.5 and e = 6, which puts the camera at z1 + 11.
  const double x0 = boxMin[0], y0 = boxMin[1], x1 = boxMax[0], y1 = boxMax[1], z1 = boxMax[2];
  const double dx = std::fabs(x1 - x0), dy = std::fabs(y1 - y0);
  const double cx = x0 + (x1 - x0) / 2, cy = y0 + (y1 - y0) / 2, depth = z1 + 5;
  const double fx = dx > 6 ? 6 / dx : 1, fy = dy > 4 ? 4 / dy : 1;
  const double f = fx < fy ? fx : fy;
  const double ex = dx > 6 ? dx - 6 : 0, ey = dy > 4 ? dy - 4 : 0;
  const double e = ex > ey ? ex : ey;
  if (camera) {
    camera->X = static_cast<float>(cx * f);
    camera->Y = static_cast<float>(cy * f);
    camera->Z = static_cast<float>(depth + e);
    camera->zoom = 0;
  }
  translationX = translationY = translationZ = 0;
  rotationX = rotationY = rotationZ = 0;
  rotateStartX = rotateStartY = panStartX = panStartY = zoomStartX = zoomStartY = 0;
  rotating = zooming = false;
  savedRotationX = savedRotationY = 0;
  savedCameraX = camera ? camera->GetX() : 0;
  savedCameraY = camera ? camera->GetY() : 0;
  keptZoom = 0;
}

void TGLViewport::Resize() {
  projection = ProjectionMatrix();
  if (device) device->SetTransform(TransformKind::Projection, projection);
  DrawFrame();
}

void TGLViewport::MouseDown(MouseButton button, bool shift, bool ctrl, int x, int y) {
  // With ctrl alone nothing is recorded here, because MouseMove records the zoom start itself.
  if (button != MouseButton::Right) return;
  if (!shift && !ctrl) {
    rotateStartX = x;
    rotateStartY = y;
    rotating = true;
  } else if (shift) {
    panStartX = x;
    panStartY = y;
  }
}

void TGLViewport::MouseMove(bool right, bool shift, bool ctrl, int x, int y) {
  if (rotating && !shift) {
    // Rotation is added to the values saved at the last MouseUp, so each drag continues from the
    // previous one.
    rotationY = savedRotationY + (x - rotateStartX);
    rotationX = savedRotationX + (y - rotateStartY);
  }
  if (right && shift && camera) {
    // Fifty pixels pan 1 unit while zoom is non-negative, and 2 units when zoom is negative.
    const double divisor = camera->zoom >= 0 ? 50 : 25;
    camera->SetX(static_cast<float>(savedCameraX - (x - panStartX) / divisor));
    camera->SetY(static_cast<float>(savedCameraY + (y - panStartY) / divisor));
  }
  if (right && ctrl && camera) {
    if (!zooming) {
      zooming = true;
      keptZoom = camera->zoom;
      zoomStartX = x;
      zoomStartY = y;
    }
    // With zoomDivisor 5, a 10-pixel drag downwards adds 2 to zoom.
    camera->zoom = keptZoom + (y - zoomStartY) / camera->zoomDivisor;
  }
  // Releasing ctrl ends the zoom drag, so the next ctrl-drag takes a new start point.
  if (!ctrl) zooming = false;
  DrawFrame();
}

void TGLViewport::WheelZoom(double notches) {
  if (!camera || notches == 0) return;
  // With Z = 5 and zoom 0, one notch adds 0.5; distance is held at 1 or more, so each step is at
  // least 0.1.
  const double distance = std::max(camera->Z - camera->zoom, 1.0);
  camera->zoom += notches * std::max(distance * 0.1, 0.1);
  // A ctrl-drag already in progress then continues from the new zoom instead of jumping back.
  keptZoom = camera->zoom;
  DrawFrame();
}

void TGLViewport::MouseUp(int, int) {
  // Saves the current rotation and camera position as the base for the next drag.
  rotating = zooming = false;
  savedRotationX = rotationX;
  savedRotationY = rotationY;
  if (camera) {
    savedCameraX = camera->GetX();
    savedCameraY = camera->GetY();
  }
}

void TGLViewport::RecreateDevices() {
  if (atlas) {
    // The atlas is given the new device before its textures are dropped and re-created.
    atlas->SetDevice(device);
    atlas->DropDeviceTextures();
    atlas->RecreateTextures(-1);
  }
  if (batchList) {
    for (Tvbuffer& b : batchList->items) {
      // With no buffer, Render skips drawing each batch until the scene fills it again.
      b.vertexBuffer = 0;
      b.capacity = 0;
    }
  }
  if (device) device->SetDefaultStates();
  // The buffers belong to the old context: the scene builds them again.
  sceneBuilt = 0;
}

}  // namespace ruvik
