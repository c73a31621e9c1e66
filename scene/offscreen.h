// The level view without a window: an OpenGL 3.3 context made without a
// display where EGL allows (HeadlessGL) drawing into a framebuffer of a fixed size, with the
// viewport, camera, vertex layer, atlas and batches the window uses. It draws a room exactly as the
// view does after "Center Camera" and reads the picture back.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "inspector/session.h"
#include "render/vertexlayer.h"
#include "render/viewport.h"
#include "scene/scene.h"

namespace ruvik {

class OffscreenScene {
 public:
  OffscreenScene();
  ~OffscreenScene();
  OffscreenScene(const OffscreenScene&) = delete;
  OffscreenScene& operator=(const OffscreenScene&) = delete;

  // False, with the reason, when no OpenGL 3.3 context or framebuffer can be
  // made. Without EGL's surfaceless platform it needs a QGuiApplication on a display.
  bool Create(int width, int height, std::string& error);
  // After a level is opened: its pages as textures 0.., the helper images,
  // and the scene's mesh list.
  void OpenLevel(const Session& session, const std::string& programFolder);
  // Rebuilds the scene for the session's selected room, centres the camera
  // on it and returns the frame drawn.
  QImage RenderRoom(const Session& session, const ViewOptions& options);

  SceneState& State() { return state; }
  // How the context was made ("EGL surfaceless" or "window system").
  std::string ContextKind() const;
  TxGL& Layer() { return gl; }
  TGLViewport& Viewport() { return viewport; }

 private:
  struct Gl;
  std::unique_ptr<Gl> g;
  Td3dTexture_buffer atlas;
  TGLViewport viewport;
  TGLCamera camera;
  TxGL gl;
  TVertexBuffer_array batches;
  SceneState state;
};

}  // namespace ruvik
