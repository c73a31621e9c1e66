/*
 * A Qt OpenGL widget that binds a GLDevice to the viewport and the texture atlas. The constructor
 * gives the atlas to the viewport and asks Qt for a 3.3 core context with a depth buffer. On every
 * new context, initializeGL makes a fresh device and hands it to both. The first time it attaches
 * the panel; after that it has the viewport recreate its device resources. When Qt destroys the
 * context, ContextLost drops textures and GL objects. Mouse and wheel input goes to the viewport
 * first and is then re-emitted as signals.
 */
#include "render/gl_panel.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include "level/messages.h"

namespace ruvik {

GLPanel::GLPanel(TGLViewport& v, Td3dTexture_buffer& a, QWidget* parent)
    : QOpenGLWidget(parent), viewport(v), atlas(a) {
  viewport.SetAtlas(&atlas);
  QSurfaceFormat f;
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setDepthBufferSize(24);
  setFormat(f);
  setMouseTracking(true);  // every mouse move draws a frame
}

// Disconnecting first keeps ContextLost from running while the base class tears the context down.
// The cleanup below then runs with the context current. The viewport is detached only if it still
// uses this panel's device.
GLPanel::~GLPanel() {
  // The context goes with the widget's base part; this part must not hear of it.
  if (context()) disconnect(context(), nullptr, this, nullptr);
  makeCurrent();
  atlas.DropDeviceTextures();
  atlas.SetDevice(nullptr);
  if (viewport.Device() == device.get()) viewport.SetDevice(nullptr);
  if (device) device->Release();
  doneCurrent();
}

void GLPanel::SetBackgroundColor(uint32_t colour) {
  QPalette p = palette();
  // The low byte is red, the next green and the third blue: 0x00FF8040 gives red 0x40, green 0x80
  // and blue 0xFF.
  p.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  setPalette(p);
}

void GLPanel::initializeGL() {
  device = std::make_unique<GLDevice>();
  // When this fails, ready stays false, so paintGL and resizeGL do nothing.
  ready = device->Initialize();
  if (!ready) {
    ShowMessage("Error trying to Create DX Viewport!");
    return;
  }
  device->pixelRatio = devicePixelRatioF();
  // UniqueConnection keeps a repeated initializeGL from connecting the same slot twice.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GLPanel::ContextLost,
          Qt::UniqueConnection);
  viewport.SetDevice(device.get());
  atlas.SetDevice(device.get());
  // Only the first context attaches the panel; later contexts rebuild textures and buffers on the
  // new device.
  if (!attached) {
    attached = true;
    viewport.AttachPanel(this);
  } else {
    // A new context: textures from their pixels, buffers with the scene.
    viewport.RecreateDevices();
  }
  emit deviceReady();
}

void GLPanel::ContextLost() {
  makeCurrent();
  atlas.DropDeviceTextures();
  if (device) device->Release();
  doneCurrent();
}

void GLPanel::paintGL() {
  if (!ready) return;
  // The ratio is read on every frame, so a changed screen scale takes effect on the next draw.
  device->pixelRatio = devicePixelRatioF();
  viewport.Render();
}

void GLPanel::resizeGL(int, int) {
  if (ready) viewport.Resize();
}

namespace {
MouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::None;
  }
}
}  // namespace

void GLPanel::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  viewport.MouseDown(ButtonOf(e->button()), e->modifiers() & Qt::ShiftModifier,
                     e->modifiers() & Qt::ControlModifier, p.x(), p.y());
  emit mousePressed(e);
}

void GLPanel::wheelEvent(QWheelEvent* e) {
  // 120 is one notch of a wheel; touch pads send parts of it.
  viewport.WheelZoom(e->angleDelta().y() / 120.0);
  e->accept();
}

void GLPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A move reports only whether the right button is held, together with Shift and Ctrl.
  viewport.MouseMove(e->buttons() & Qt::RightButton, e->modifiers() & Qt::ShiftModifier,
                     e->modifiers() & Qt::ControlModifier, p.x(), p.y());
  emit mouseMoved(e);
}

void GLPanel::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  viewport.MouseUp(p.x(), p.y());
  emit mouseReleased(e);
}

}  // namespace ruvik
