// The box over the 3D view that shows the 2D sector map of the room
// (GroupBox3 with Image1) and reports clicks on the map in its pixels.
#pragma once

#include <QGroupBox>
#include <QImage>
#include <QLabel>

namespace ruvik {

class MapImage : public QLabel {
  Q_OBJECT
 signals:
  void mousePressed(Qt::MouseButtons buttons, int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class SectorMapBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit SectorMapBox(QWidget* parent);
  // Shows the map picture and sizes the image and the box to it.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture; }

  MapImage* Image1;

 private:
  QImage picture;
};

}  // namespace ruvik
