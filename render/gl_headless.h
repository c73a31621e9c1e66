// An OpenGL 3.3 core context for drawing without a window, into a
// framebuffer of a fixed size: EGL on Mesa's surfaceless platform first
// (no display needed), else a context of the window system through Qt (an X
// display; needs a QGuiApplication).
#pragma once

#include <QImage>
#include <memory>
#include <string>

namespace ruvik {

class HeadlessGL {
 public:
  HeadlessGL();
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  // False, with the reasons of both ways, when no context or framebuffer of
  // that size can be made. Leaves the context current with its framebuffer bound.
  bool Create(int width, int height, std::string& error);
  // Makes the context current and binds the framebuffer.
  bool MakeCurrent();
  // Waits for the drawing and reads the framebuffer (top row first).
  QImage Read();
  // How the context was made: "EGL surfaceless" or "window system".
  const std::string& Kind() const { return kind; }

  struct Egl;
  struct Window;

 private:
  bool CreateFramebuffer(int width, int height);
  void ReleaseFramebuffer();

  std::unique_ptr<Egl> egl;
  std::unique_ptr<Window> window;
  unsigned framebuffer = 0, colour = 0, depth = 0;
  int width = 0, height = 0;
  std::string kind;
};

// The window system's offscreen OpenGL 3.3 context (Qt), for HeadlessGL.
struct WindowGLContext;
WindowGLContext* CreateWindowGLContext(std::string& error);
bool MakeWindowGLContextCurrent(WindowGLContext* context);
void DestroyWindowGLContext(WindowGLContext* context);

}  // namespace ruvik
