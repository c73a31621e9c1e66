#include "app/sector_map_box.h"

#include <QMouseEvent>

#include "app/controls.h"

namespace ruvik {

void MapImage::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit mousePressed(event->buttons(), p.x(), p.y());
}

SectorMapBox::SectorMapBox(QWidget* parent) : QGroupBox(parent) {
  setObjectName("GroupBox3");
  setAutoFillBackground(true);
  Image1 = Named(new MapImage, "Image1", "Click Sector to get info");
  Image1->setParent(this);
  Image1->move(4, 9);
  QImage blank(240, 240, QImage::Format_RGB888);
  blank.fill(Qt::white);
  SetPicture(blank);
  hide();
}

void SectorMapBox::SetPicture(const QImage& p) {
  picture = p;
  Image1->setPixmap(QPixmap::fromImage(picture));
  Image1->resize(picture.size());
  resize(picture.width() + 7 + 4, picture.height() + 12 + 4);
}

}  // namespace ruvik
