// The host panel of the view: a Qt OpenGL widget that owns the GL device,
// draws the viewport's frames when asked, and passes its mouse events to the
// viewport first and then to whoever listens to its signals.
#pragma once

#include <QOpenGLWidget>
#include <memory>

#include "render/gl_device.h"
#include "render/viewport.h"

namespace ruvik {

class GLPanel : public QOpenGLWidget, public HostPanel {
  Q_OBJECT

 public:
  GLPanel(TGLViewport& viewport, Td3dTexture_buffer& atlas, QWidget* parent = nullptr);
  ~GLPanel() override;

  int Width() const override { return width(); }
  int Height() const override { return height(); }
  void SetBackgroundColor(uint32_t colour) override;
  void RequestFrame() override { update(); }

  GLDevice* Device() { return device.get(); }
  // False when the OpenGL device could not be made.
  bool DeviceReady() const { return ready; }

 signals:
  void mousePressed(QMouseEvent* event);
  void mouseMoved(QMouseEvent* event);
  void mouseReleased(QMouseEvent* event);
  // Called once the device exists (textures can be loaded from then on).
  void deviceReady();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void resizeGL(int w, int h) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ContextLost();

  TGLViewport& viewport;
  Td3dTexture_buffer& atlas;
  std::unique_ptr<GLDevice> device;
  bool attached = false;
  bool ready = false;
};

}  // namespace ruvik
