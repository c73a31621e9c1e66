// The level view: the camera, the batch list the vertex layer fills, and the
// viewport that draws the batches through the device, on demand only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "render/device.h"
#include "render/math3d.h"
#include "render/textures.h"

namespace ruvik {

// Texture id of faces drawn untextured (in their vertex colour).
constexpr int32_t kUntexturedId = -2;

struct Tvbuffer {
  BufferHandle vertexBuffer = 0;
  int32_t capacity = 0;
  uint32_t vertexFormat = 322;
  uint32_t stride = 24;
  uint32_t primitiveType = 4;
  uint32_t triangleCount = 0;
  FillMode fillMode = FillMode::Solid;
  int32_t textureId = 0;
  bool singleTexture = false;
  bool blended = false;  // drawn blended (after the batches before it)
  uint32_t rangeCount = 0;
  std::vector<uint32_t> rangeTriangles;
  std::vector<int32_t> rangeTextures;
};

struct TVertexBuffer_array {
  int32_t count = 0;
  std::vector<Tvbuffer> items;
  void Prepare(int n);
};

class TGLCamera {
 public:
  float X = 0, Y = 0, Z = 5;
  double positionFactor = 2;
  double rotationDivisor = 50;
  double zoomDivisor = 5;
  double zoom = 0;
  Matrix* viewMatrix = nullptr;

  double GetX() const { return X; }
  double GetY() const { return Y; }
  void SetX(float v) { X = v; }
  void SetY(float v) { Y = v; }
  void SetZ(float v) { Z = v; }
  // Writes the view matrix and sets it on the device (when there is one).
  void UpdateView(RenderDevice* device);
};

// What the viewport needs of the panel it draws on.
class HostPanel {
 public:
  virtual ~HostPanel() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetBackgroundColor(uint32_t colour) = 0;
  // Asks for a frame: the panel calls TGLViewport::Render when it can draw.
  virtual void RequestFrame() = 0;
};

enum class MouseButton { Left, Right, Middle, None };

class TGLViewport {
 public:
  TGLViewport();
  ~TGLViewport();
  TGLViewport(const TGLViewport&) = delete;
  TGLViewport& operator=(const TGLViewport&) = delete;

  HostPanel* Panel() const { return panel; }
  TGLCamera* Camera() const { return camera; }
  void SetDevice(RenderDevice* d) { device = d; }
  RenderDevice* Device() const { return device; }
  void SetAtlas(Td3dTexture_buffer* a) { atlas = a; }
  void AttachPanel(HostPanel* panel);
  void SetBackgroundColor(uint32_t colour);
  void SetCamera(TGLCamera* camera);
  void Rebuild();
  // Runs the render callback unless the scene is built already; draws nothing.
  void BuildScene();
  void Render();
  void FitView();
  // Asks the panel for a frame (or draws at once without one).
  void DrawFrame();

  // Panel events.
  void Resize();
  void MouseDown(MouseButton button, bool shift, bool ctrl, int x, int y);
  void MouseMove(bool rightHeld, bool shift, bool ctrl, int x, int y);
  void MouseUp(int x, int y);
  // The mouse wheel: positive notches move the camera towards the scene,
  // each by a tenth of its distance (at least 0.1 unit), negative ones back.
  void WheelZoom(double notches);
  // The device's context was lost and made anew: textures are re-created from
  // their kept pixels and the batches' buffers are rebuilt with the scene.
  void RecreateDevices();

  Matrix WorldMatrix() const;
  Matrix ProjectionMatrix() const;

  uint32_t backgroundColor = 0;
  int32_t sceneBuilt = 0;
  int rotateStartX = 0, rotateStartY = 0, panStartX = 0, panStartY = 0, zoomStartX = 0,
      zoomStartY = 0;
  bool rotating = false, zooming = false;
  double savedRotationX = 0, savedRotationY = 0;
  double savedCameraX = 0, savedCameraY = 0;
  double keptZoom = 0;
  double translationX = 0, translationY = 0, translationZ = 0;
  double rotationX = 0, rotationY = 0, rotationZ = 0;
  double boxMin[3] = {922337203685477.6, 922337203685477.6, 922337203685477.6};
  double boxMax[3] = {-922337203685477.6, -922337203685477.6, -922337203685477.6};
  TVertexBuffer_array* batchList = nullptr;
  Matrix projection, view, world;
  std::function<void()> renderCallback = [] {};

  static int RegistryCount();
  static TGLViewport* Registered(int index);

 private:
  RenderDevice* device = nullptr;
  HostPanel* panel = nullptr;
  TGLCamera* camera = nullptr;
  Td3dTexture_buffer* atlas = nullptr;
};

// ARGB with alpha 255 from a window colour 0x00BBGGRR.
uint32_t WindowColorToArgb(uint32_t colour);

}  // namespace ruvik
