/*
 * Makes an OpenGL 3.3 core context that needs no window, gives it a fixed-size framebuffer to draw
 * into, and reads the pixels back as an image. Create first tries EGL on the surfaceless platform
 * through MakeSurfacelessContext, and falls back to a window-system context from
 * CreateWindowGLContext when that fails. After a successful Create exactly one of egl and window
 * is set. MakeCurrent rebinds the framebuffer each time, so drawing after any context switch still
 * lands in it. The framebuffer must be freed while its context is current, which is why the
 * destructor calls MakeCurrent before deleting anything.
 */
#include "render/gl_headless.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace ruvik {

// The destructor unbinds the context before destroying it, then terminates the display. It does
// nothing when the display never started, because a failed eglInitialize sets display back to
// EGL_NO_DISPLAY.
struct HeadlessGL::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  ~Egl() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    eglTerminate(display);
  }
};

struct HeadlessGL::Window {
  WindowGLContext* context = nullptr;
  ~Window() { DestroyWindowGLContext(context); }
};

namespace {

// The reason text is followed by the last EGL error code, written as four hex digits after "0x".
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
  return std::string(what) + " (EGL error " + code + ")";
}

// A 3.3 core context on Mesa's surfaceless platform, current without any
// surface; "" on success, else why not.
std::string MakeSurfacelessContext(HeadlessGL::Egl& e);

}  // namespace

HeadlessGL::HeadlessGL() = default;

// The GL objects can only be deleted with the context current, so they are skipped when
// MakeCurrent fails. The EGL state is dropped before the window context.
HeadlessGL::~HeadlessGL() {
  if (MakeCurrent()) ReleaseFramebuffer();
  egl.reset();
  window.reset();
}

namespace {

std::string MakeSurfacelessContext(HeadlessGL::Egl& e) {
  // Each failure returns its own reason, and Create joins that reason with the window-system one.
  if (!epoxy_has_egl()) return "no EGL library";
  // The platform display needs EGL_MESA_platform_surfaceless among the client extensions.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless"))
    return "EGL has no surfaceless platform";
  e.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (e.display == EGL_NO_DISPLAY) return EglError("no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  // The display is reset on failure so that the Egl destructor neither unbinds nor terminates a
  // display that never started.
  if (!eglInitialize(e.display, &major, &minor)) {
    const std::string why = EglError("the surfaceless EGL display does not start");
    e.display = EGL_NO_DISPLAY;
    return why;
  }
  // Desktop OpenGL is selected instead of OpenGL ES, and the context created below is made with
  // that API.
  if (!eglBindAPI(EGL_OPENGL_API)) return EglError("EGL offers no desktop OpenGL");
  const EGLint configWanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // A missing config is not an error here: the context is then created with EGL_NO_CONFIG_KHR
  // instead.
  if (!eglChooseConfig(e.display, configWanted, &config, 1, &configs) || configs < 1)
    config = nullptr;  // surfaceless contexts need no configuration (EGL_KHR_no_config_context)
  const EGLint contextWanted[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
  e.context = eglCreateContext(e.display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                               contextWanted);
  if (e.context == EGL_NO_CONTEXT) return EglError("no OpenGL 3.3 core context through EGL");
  // No surface is bound, so drawing can only reach the framebuffer object that Create makes.
  if (!eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context))
    return EglError("the EGL context cannot be made current without a surface");
  return "";
}

}  // namespace

bool HeadlessGL::Create(int w, int h, std::string& error) {
  auto e = std::make_unique<Egl>();
  const std::string eglWhy = MakeSurfacelessContext(*e);
  if (eglWhy.empty()) {
    egl = std::move(e);
    kind = "EGL surfaceless";
  } else {
    // The partial EGL state is freed before the window-system attempt.
    e.reset();
    auto win = std::make_unique<Window>();
    std::string windowWhy;
    win->context = CreateWindowGLContext(windowWhy);
    if (!win->context) {
      error = "no OpenGL 3.3 context: " + eglWhy + "; " + windowWhy;
      return false;
    }
    window = std::move(win);
    kind = "window system";
  }
  // epoxy reports the version as major times ten plus minor, so 3.3 gives 33 and 3.2 gives 32,
  // which fails.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available";
    return false;
  }
  // The framebuffer is made on the context just made current, and it is left bound.
  if (!CreateFramebuffer(w, h)) {
    error = "no framebuffer of that size can be made";
    return false;
  }
  return true;
}

bool HeadlessGL::MakeCurrent() {
  bool current = false;
  if (egl) {
    current = eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context);
  } else if (window) {
    current = MakeWindowGLContextCurrent(window->context);
  }
  // The framebuffer is bound again after every switch, so drawing never falls through to the
  // default framebuffer.
  if (current && framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  return current;
}

// Attaches an RGBA8 colour renderbuffer and a combined 24-bit depth and 8-bit stencil
// renderbuffer. Success needs a complete framebuffer and no pending GL error, and an unusable size
// fails one of the two. On failure the names stay set, so the destructor still deletes them.
bool HeadlessGL::CreateFramebuffer(int w, int h) {
  width = w;
  height = h;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
         glGetError() == GL_NO_ERROR;
}

void HeadlessGL::ReleaseFramebuffer() {
  if (!framebuffer) return;
  // The framebuffer is unbound before deletion, and the names are zeroed so that a second call
  // does nothing.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &framebuffer);
  framebuffer = colour = depth = 0;
}

QImage HeadlessGL::Read() {
  if (!framebuffer || !MakeCurrent()) return QImage();
  // glFinish makes sure every queued draw has finished before the pixels are read.
  glFinish();
  QImage picture(width, height, QImage::Format_RGBA8888);
  // Each RGBA row is width times 4 bytes, always a multiple of 4, so rows are packed with no
  // padding, matching the QImage row layout for this format.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
  // OpenGL's rows start at the bottom.
  return picture.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

}  // namespace ruvik
