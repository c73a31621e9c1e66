// Whether the window system can give the view an OpenGL 3.3 core context.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <memory>

#include "render/gl_device.h"

namespace ruvik {

namespace {

QSurfaceFormat Format33() {
  QSurfaceFormat f;
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setDepthBufferSize(24);
  return f;
}

}  // namespace

// Asks Qt for a 3.3 core context and checks that the version actually created is at least 3.3. It
// then checks the context can be made current on an offscreen surface. The context and surface are
// destroyed on return.
bool CreateDirect3D() {
  QOpenGLContext context;
  context.setFormat(Format33());
  if (!context.create()) return false;
  const QSurfaceFormat f = context.format();
  // The version check accepts 3.3 and above, so 3.2 fails and 4.1 passes.
  if (f.majorVersion() < 3 || (f.majorVersion() == 3 && f.minorVersion() < 3)) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return false;
  context.doneCurrent();
  return true;
}

}  // namespace ruvik

#include "render/gl_headless.h"

namespace ruvik {

struct WindowGLContext {
  QOpenGLContext context;
  QOffscreenSurface surface;
};

// The error text is set only on failure. On success the caller owns the result and must free it
// with DestroyWindowGLContext.
WindowGLContext* CreateWindowGLContext(std::string& error) {
  if (!QGuiApplication::instance()) {
    error = "no window system (no application)";
    return nullptr;
  }
  // Every early return frees the partly built context through the unique_ptr.
  auto c = std::make_unique<WindowGLContext>();
  c->context.setFormat(Format33());
  if (!c->context.create()) {
    error = "the window system makes no OpenGL context (no display or no driver)";
    return nullptr;
  }
  const QSurfaceFormat made = c->context.format();
  if (made.majorVersion() < 3 || (made.majorVersion() == 3 && made.minorVersion() < 3)) {
    error = "the window system's OpenGL is older than 3.3";
    return nullptr;
  }
  c->surface.setFormat(made);
  c->surface.create();
  if (!c->context.makeCurrent(&c->surface)) {
    error = "the window system's OpenGL context cannot be made current";
    return nullptr;
  }
  // Ownership passes to the caller here, and the context is left current.
  return c.release();
}

bool MakeWindowGLContextCurrent(WindowGLContext* c) {
  return c && c->context.makeCurrent(&c->surface);
}

// The context is made not current before it and its surface are deleted; a null pointer is
// ignored.
void DestroyWindowGLContext(WindowGLContext* c) {
  if (!c) return;
  c->context.doneCurrent();
  delete c;
}

}  // namespace ruvik
