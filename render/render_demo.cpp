// Shows the view engine on its own: a textured quad, a coloured triangle and
// a wireframe cube in three batches. Right-drag rotates, Shift pans, Ctrl zooms.
#include <QApplication>
#include <QMessageBox>

#include "render/demo_view.h"
#include "render/gl_panel.h"

using namespace ruvik;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!CreateDirect3D()) {
    QMessageBox::critical(nullptr, "Error", "NO D3d 8.1 drivers installed!!");
    return 1;
  }
  DemoView view;
  GLPanel& panel = view.Panel();
  panel.setWindowTitle("RuvikInspect view engine");
  panel.resize(640, 480);
  panel.show();
  return app.exec();
}
