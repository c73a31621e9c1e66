// "View > Lighting" (F6): on by default, toggled by its key, remembered; and
// the status bar's note of faces drawn without texture.
#include <QSettings>

#include "scene/scene.h"
#include "tests/app/window_fixture.h"

using namespace ruvik;
using namespace windowtest;

namespace {

TEST(WindowLighting, OnByDefaultF6TogglesItAndItIsRemembered) {
  {
    Window w;
    EXPECT_TRUE(w->Action("Lighting1")->isChecked());
    EXPECT_TRUE(w->Options().lighting);
    QTest::keyClick(w.form.get(), Qt::Key_F6);
    EXPECT_FALSE(w->Action("Lighting1")->isChecked());
    EXPECT_FALSE(w->Options().lighting);
    w->close();
  }
  QSettings settings("RuvikInspect", "RuvikInspect");
  EXPECT_FALSE(settings.value("view/Lighting1", true).toBool());
}

TEST(WindowLighting, UntexturedFacesNoteCountsThem) {
  EXPECT_EQ(UntexturedFacesNote(0), "");
  EXPECT_EQ(UntexturedFacesNote(1), "1 face has no texture in the file (drawn grey)");
  EXPECT_EQ(UntexturedFacesNote(7459), "7459 faces have no texture in the file (drawn grey)");
}

}  // namespace
