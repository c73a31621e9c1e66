/*
 * Shows the sector map image in a group box through a scroll area, sized to the picture but never
 * larger than the room its parent leaves. SetPicture replaces the image and refits the box. The
 * box watches its parent's resize events through an event filter and refits on each one. Clicks on
 * the image are sent on as mousePressed with the buttons and the image coordinates. The box starts
 * hidden, with a blank white 240×240 picture.
 */
#include "app/sector_map_box.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "app/controls.h"

namespace ruvik {

namespace {
// The box's frame around the map: left and top as the form places the image.
constexpr int kLeft = 4, kTop = 9, kExtraWidth = 11, kExtraHeight = 16;
}  // namespace

void MapImage::mousePressEvent(QMouseEvent* event) {
  // The position is relative to the image widget, which has the picture's size, so x and y are
  // picture pixels whatever the scroll.
  const QPoint p = event->position().toPoint();
  emit mousePressed(event->buttons(), p.x(), p.y());
}

SectorMapBox::SectorMapBox(QWidget* parent) : QGroupBox(parent) {
  setObjectName("GroupBox3");
  setAutoFillBackground(true);
  scroll = new QScrollArea(this);
  scroll->setObjectName("MapScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  scroll->move(kLeft, kTop);
  Image1 = Named(new MapImage, "Image1", "Click Sector to get info");
  scroll->setWidget(Image1);
  QImage blank(240, 240, QImage::Format_RGB888);
  blank.fill(Qt::white);
  SetPicture(blank);
  hide();
}

void SectorMapBox::SetPicture(const QImage& p) {
  picture = p;
  Image1->setPixmap(QPixmap::fromImage(picture));
  Image1->resize(picture.size());
  FitToParent();
}

void SectorMapBox::FitToParent() {
  // The parent may change (the view replaces the placeholder): follow it.
  if (parentWidget() != watchedParent) {
    if (watchedParent) watchedParent->removeEventFilter(this);
    watchedParent = parentWidget();
    if (watchedParent) watchedParent->installEventFilter(this);
  }
  int width = picture.width(), height = picture.height();
  if (watchedParent && watchedParent->width() > 0 && watchedParent->height() > 0) {
    // At most the parent's height and three quarters of its width.
    const int maxWidth = std::max(watchedParent->width() * 3 / 4 - kExtraWidth, 60);
    const int maxHeight = std::max(watchedParent->height() - kExtraHeight, 60);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    // For a parent of 800×500 and a bar width of 16, maxWidth is 589 and maxHeight 484. A 640×400
    // picture is wide, so its height becomes 416 and its width 589.
    const bool tall = height > maxHeight, wide = width > maxWidth;
    // A picture too wide for the box needs a horizontal scroll bar, which takes height. One too
    // tall needs a vertical bar, which takes width. The vertical bar's width is used as the size
    // of either bar.
    height = std::min(height + (wide ? bar : 0), maxHeight);
    width = std::min(width + (tall ? bar : 0), maxWidth);
  }
  scroll->resize(width, height);
  // The box is the scroll area plus its frame, by the same extra width and height the limits took
  // off.
  resize(width + kExtraWidth, height + kExtraHeight);
}

// Scrolls so that point (x, y) shows with 12-pixel margins around it.
void SectorMapBox::EnsureVisible(int x, int y) { scroll->ensureVisible(x, y, 12, 12); }

bool SectorMapBox::eventFilter(QObject* watched, QEvent* event) {
  // The base class is still called, so the parent handles its own resize as usual.
  if (watched == watchedParent && event->type() == QEvent::Resize) FitToParent();
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace ruvik
