// The "Texture pages" page: each texture page of the level as a picture
// (see-through texels over a checkerboard) with its object textures
// outlined. A click on an object texture lists the room faces that use it;
// a face clicked in the 3D view shows its page with its texture outlined.
#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

#include "scene/texture_pages.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;

namespace ruvik {

class TForm1;
class Session;

// The page picture; reports clicks in page pixels.
class PagePictureLabel : public QLabel {
  Q_OBJECT
 public:
  int zoom = 2;
 signals:
  void pageClicked(int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TexturePagesPage : public QWidget {
  Q_OBJECT
 public:
  explicit TexturePagesPage(TForm1& form);
  // The pages of a newly opened level; page 0 shown.
  void Fill(const Session& session);
  // Shows page `page` with object texture `texture` outlined (-1 none) and
  // lists the faces using it.
  void ShowTexture(int page, int texture);
  // Shows the page and texture of a room face.
  void ShowFace(const FaceRef& face);
  int CurrentPage() const;
  int CurrentTexture() const { return texture; }

  QComboBox* PageChoice;
  QLabel* PageForm;
  PagePictureLabel* Picture;
  QListWidget* TextureFaces;

 public slots:
  void PageChoiceChange();
  void PictureClick(int x, int y);
  void TextureFacesDblClick(QListWidgetItem* entry);

 private:
  TForm1& form;
  int texture = -1;
  std::vector<FaceRef> faces;
};

}  // namespace ruvik
