/*
 * Shows a level's texture pages one at a time, with one object texture outlined and the room faces
 * that use it listed. Fill loads the page chooser and shows page 0; ShowTexture is the shared
 * path, which syncs the chooser without re-entering its handler, renders the page at the label's
 * zoom, sizes the label for scrolling and rebuilds the face list. Clicks on the picture arrive in
 * page pixels and become an object texture through ObjectTextureAtPixel. A double-clicked face row
 * selects that face's room, using the faces stored by the last ShowTexture.
 */
#include "app/texture_pages_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/main_window.h"

namespace ruvik {

// Integer division by zoom turns widget pixels into page pixels: with zoom 2, a click at (101, 40)
// reports (50, 20). Only left clicks are reported, but every press still reaches QLabel.
void PagePictureLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const QPoint p = e->position().toPoint();
    emit pageClicked(p.x() / zoom, p.y() / zoom);
  }
  QLabel::mousePressEvent(e);
}

TexturePagesPage::TexturePagesPage(TForm1& f) : form(f) {
  PageChoice = Named(new QComboBox, "PageChoice", "Texture page to show");
  PageForm = Named(new QLabel, "PageForm");
  Picture = Named(new PagePictureLabel, "PagePicture", "Click an object texture");
  Picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* scroll = new QScrollArea;
  scroll->setWidget(Picture);
  // Not resizable, so the label keeps the picture's size and the area scrolls instead of
  // stretching it.
  scroll->setWidgetResizable(false);
  TextureFaces = MakeListBox("TextureFaces", "double click to show the face's room");
  auto* top = new QHBoxLayout;
  top->addWidget(PageChoice);
  top->addWidget(PageForm, 1);
  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(scroll, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(TextureFaces);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 2);
  layout->addWidget(Box("Faces using the texture", right), 1);
  connect(PageChoice, &QComboBox::currentIndexChanged, this, &TexturePagesPage::PageChoiceChange);
  connect(Picture, &PagePictureLabel::pageClicked, this, &TexturePagesPage::PictureClick);
  connect(TextureFaces, &QListWidget::itemDoubleClicked, this,
          &TexturePagesPage::TextureFacesDblClick);
}

int TexturePagesPage::CurrentPage() const { return PageChoice->currentIndex(); }

void TexturePagesPage::Fill(const Session& s) {
  {
    // Blocked so that clearing and filling do not call PageChoiceChange before the level's first
    // page is shown.
    QSignalBlocker block(PageChoice);
    PageChoice->clear();
    for (int page = 0; page < s.level.numTextiles; ++page)
      PageChoice->addItem(QString("Page %1").arg(page));
  }
  PageForm->setText(QString("%1 pages, %2 as the file holds them")
                        .arg(s.level.numTextiles)
                        .arg(PageSourceForm(s.level)));
  ShowTexture(s.level.numTextiles > 0 ? 0 : -1, -1);
}

void TexturePagesPage::ShowTexture(int page, int t) {
  const Ttrlevel& level = form.session().level;
  texture = t;
  // Blocked so that setting the index does not run PageChoiceChange, which would show the page
  // again with the texture reset to -1.
  if (page != PageChoice->currentIndex()) {
    QSignalBlocker block(PageChoice);
    PageChoice->setCurrentIndex(page);
  }
  // Page -1 gives a null image, so the label shows nothing and shrinks to 0×0.
  const QImage picture =
      page >= 0 ? PagePicture(level, page, Picture->zoom, ObjectTexturesOnPage(level, page), t)
                : QImage();
  Picture->setPixmap(QPixmap::fromImage(picture));
  Picture->resize(picture.size());
  TextureFaces->clear();
  faces = FacesUsingTexture(level, t);
  if (t < 0) return;
  // The header is row 0, so face k sits at row k + 1, which TextureFacesDblClick undoes.
  TextureFaces->addItem(QString("Object texture %1: %2 faces").arg(t).arg(faces.size()));
  for (const FaceRef& face : faces) {
    TextureFaces->addItem(QString("Room %1, %2 %3")
                              .arg(face.room)
                              .arg(face.kind == 1 ? "rectangle" : "triangle")
                              .arg(face.face));
  }
}

void TexturePagesPage::ShowFace(const FaceRef& face) {
  const Ttrlevel& level = form.session().level;
  const int t = FaceObjectTexture(level, face);
  // Only the low 12 bits of textile are taken as the page: a textile of 0x8003 shows page 3.
  if (t < 0 || size_t(t) >= level.objectTextures.size()) return;
  ShowTexture(level.objectTextures[size_t(t)].textile & 0x0FFF, t);
}

// Changing the page drops the outlined texture.
void TexturePagesPage::PageChoiceChange() { ShowTexture(PageChoice->currentIndex(), -1); }

void TexturePagesPage::PictureClick(int x, int y) {
  const int page = CurrentPage();
  if (page < 0) return;
  ShowTexture(page, ObjectTextureAtPixel(form.session().level, page, x, y));
}

void TexturePagesPage::TextureFacesDblClick(QListWidgetItem* entry) {
  const int row = TextureFaces->row(entry) - 1;  // the first line names the texture
  if (row < 0 || size_t(row) >= faces.size()) return;
  form.SelectRoom(faces[size_t(row)].room);
}

}  // namespace ruvik
