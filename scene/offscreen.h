// The level view without a window: an OpenGL 3.3 context made without a
// display where EGL allows (HeadlessGL) drawing into a framebuffer of a fixed
// size, with the scene view the window uses. It draws a room exactly as the
// view does after "Center Camera" and reads the picture back.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "inspector/session.h"
#include "scene/scene_view.h"

namespace ruvik {

class OffscreenScene {
 public:
  OffscreenScene();
  ~OffscreenScene();
  OffscreenScene(const OffscreenScene&) = delete;
  OffscreenScene& operator=(const OffscreenScene&) = delete;

  // False, with the reason, when no OpenGL 3.3 context or framebuffer can be
  // made. Without EGL's surfaceless platform it needs a QGuiApplication on a display.
  // clampToFaces off drops the filtering clamp to each face's rectangle (only
  // to measure what it costs).
  bool Create(int width, int height, std::string& error, bool clampToFaces = true);
  // After a level is opened: its pages as textures 0.., the helper images,
  // and the scene's mesh list.
  void OpenLevel(const Session& session, const std::string& programFolder);
  // Rebuilds the scene for the session's selected room, centres the camera
  // on it and returns the frame drawn.
  QImage RenderRoom(const Session& session, const ViewOptions& options);
  // Draws the rooms of `range` from the flying camera `camera`, or, without
  // one, from the overview of those rooms (above, at 45 degrees).
  QImage RenderLevel(const Session& session, const ViewOptions& options, const RangeOptions& range,
                     const FlightCamera* camera);

  SceneView& View() { return view; }
  SceneState& State() { return view.State(); }
  // How the context was made ("EGL surfaceless" or "window system").
  std::string ContextKind() const;
  TxGL& Layer() { return view.Layer(); }
  TGLViewport& Viewport() { return view.Viewport(); }
  // Draws one more frame of what is built and waits until it is done (for
  // measuring the frame alone).
  void DrawFrame();

 private:
  // Makes the context current and binds the framebuffer.
  bool MakeCurrent();
  QImage ReadBack();

  struct Gl;
  std::unique_ptr<Gl> g;
  SceneView view;
};

}  // namespace ruvik
