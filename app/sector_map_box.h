// The box over the 3D view that shows the 2D sector map of the room
// (GroupBox3 with Image1) and reports clicks on the map in its pixels. A map
// larger than the view scrolls inside the box, so every cell stays in reach
// and the box never covers more than the view.
#pragma once

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScrollArea>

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
  // Shows the map picture and sizes the image and the box to it, the box
  // no larger than its parent.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture; }
  // Scrolls the map so that the pixel (x, y) of the picture is in sight.
  void EnsureVisible(int x, int y);

  MapImage* Image1;
  QScrollArea* scroll;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitToParent();
  QImage picture;
  QWidget* watchedParent = nullptr;
};

}  // namespace ruvik
