/*
 * Implements the Dialogs interface with standard Qt file dialogs and message boxes. MakeQtDialogs
 * hands the window this implementation. Each file dialog returns an empty string when cancelled,
 * and each question is reduced to the interface's answer type.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace ruvik {

const char kLevelFilter[] = "All Tomb Raider files (*.phd *.tub *.tr2 *.trg *.tr4 *.trc)";
const char kAboutTitle[] = "RuvikInspect 1.1, Revision 0";
const char kAboutCredits[] =
    "-- Built for the builders, fixers and students of classic Tomb Raider levels --\n"
    "-- Thanks to everyone who shared what they learned of the level files --";

namespace {

class QtDialogs : public Dialogs {
 public:
  QString OpenLevelName(QWidget* parent, const QString& folder) override {
    // The level filter comes first, so it is selected by default, with an all-files choice added
    // after it.
    return QFileDialog::getOpenFileName(parent, "Open", folder,
                                        QString(kLevelFilter) + ";;All files (*)");
  }
  QString SaveLevelName(QWidget* parent, const QString& suggested) override {
    // The dialog asks before it overwrites a file.
    return QFileDialog::getSaveFileName(parent, "Save As", suggested,
                                        QString(kLevelFilter) + ";;All files (*)");
  }
  QString SaveImageName(QWidget* parent, const QString& suggested) override {
    return QFileDialog::getSaveFileName(parent, "Export View as PNG", suggested,
                                        "PNG images (*.png)");
  }
  QString SaveGltfName(QWidget* parent, const QString& suggested) override {
    return QFileDialog::getSaveFileName(parent, "Export Room as glTF", suggested,
                                        "glTF binary files (*.glb)");
  }
  // Save is the default button. Any answer other than Save or Discard, including closing the box,
  // counts as Cancel.
  UnsavedAnswer AskUnsaved(QWidget* parent, const QString& fileName) override {
    const auto answer = QMessageBox::question(
        parent, "RuvikInspect", QString("%1 has unsaved changes. Save them?").arg(fileName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    if (answer == QMessageBox::Discard) return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
  }
  bool AskWriteDamaged(QWidget* parent, const QString& report) override {
    // Cancel is the default here, so pressing Enter does not write a damaged level.
    return QMessageBox::warning(
               parent, "RuvikInspect",
               "This level was read from a damaged file:\n\n" + report + "\n\nWrite it anyway?",
               QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Save;
  }
  void ShowDamageReport(QWidget* parent, const QString& report) override {
    QMessageBox::warning(parent, "RuvikInspect", report);
  }
  void About(QWidget* parent) override {
    QMessageBox box(parent);
    box.setWindowTitle("About RuvikInspect");
    // Uses the application's window icon, drawn at 64 by 64 pixels.
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(kAboutTitle);
    box.setInformativeText(kAboutCredits);
    box.exec();
  }
};

}  // namespace

std::unique_ptr<Dialogs> MakeQtDialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace ruvik
