// A main window under test: dialogs answered by the test, messages captured,
// levels opened through the same function "Open" uses.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "app/pages.h"
#include "level/messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_util.h"

namespace windowtest {

struct TestDialogs : ruvik::Dialogs {
  QString openName, saveName, imageName, gltfName, gltfSuggested;
  ruvik::UnsavedAnswer unsaved = ruvik::UnsavedAnswer::Cancel;
  bool writeDamaged = false;
  int unsavedAsked = 0, damagedAsked = 0, aboutShown = 0;
  QStringList reports;

  QString OpenLevelName(QWidget*, const QString&) override { return openName; }
  QString SaveLevelName(QWidget*, const QString&) override { return saveName; }
  QString SaveImageName(QWidget*, const QString&) override { return imageName; }
  QString SaveGltfName(QWidget*, const QString& suggested) override {
    gltfSuggested = suggested;
    return gltfName;
  }
  ruvik::UnsavedAnswer AskUnsaved(QWidget*, const QString&) override {
    ++unsavedAsked;
    return unsaved;
  }
  bool AskWriteDamaged(QWidget*, const QString&) override {
    ++damagedAsked;
    return writeDamaged;
  }
  void ShowDamageReport(QWidget*, const QString& report) override { reports << report; }
  void About(QWidget*) override { ++aboutShown; }
};

// Captures the messages of the library's message interface.
struct Messages {
  std::vector<std::string> texts;
  ruvik::MessageHandler previous;
  Messages() {
    previous = ruvik::SetMessageHandler([this](const std::string& t) { texts.push_back(t); });
  }
  ~Messages() { ruvik::SetMessageHandler(previous); }
};

struct Window {
  Messages messages;
  TestDialogs* dialogs;
  std::unique_ptr<ruvik::TForm1> form;

  explicit Window(bool openGL = true) {
    QSettings("RuvikInspect", "RuvikInspect").clear();  // every window starts fresh
    auto d = std::make_unique<TestDialogs>();
    dialogs = d.get();
    ruvik::WindowOptions options;
    options.openGL = openGL;
    options.programFolder = RUVIK_APP_FOLDER;
    options.dialogs = std::move(d);
    form = std::make_unique<ruvik::TForm1>(std::move(options));
    form->resize(1000, 760);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Short-cuts reach the active window. Tests share one display and no
    // window manager decides, so the window is made active for Qt directly.
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
  }
  ~Window() {
    // Closing asks nothing more of the test.
    form->setWindowModified(false);
    form->close();
  }
  ruvik::TForm1* operator->() { return form.get(); }
  ruvik::Session& session() { return form->session(); }
};

// Fixture levels of every generation, written byte by byte.
struct FixtureLevels {
  TempDir dir;
  std::string Path(int code) {
    const std::string path = dir.path + "/" + fixture::FileName(code);
    if (!std::filesystem::exists(path)) WriteFile(path, fixture::MakeLevel(code));
    return path;
  }
};

// Real levels present on this machine, one per generation folder.
inline std::vector<std::string> RealLevels() {
  const std::string dir = RealLevelsDir();
  if (dir.empty()) return {};
  return {dir + "/tr1/TEST1.PHD", dir + "/tr2/WALL.TR2", dir + "/tr3/TEST1.TR2",
          dir + "/tr4/TEST1.TR4", dir + "/trc/TEST1.TRC"};
}

inline QStringList Entries(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

inline QStringList Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const auto& l : lines) out << QString::fromStdString(l);
  return out;
}

inline QStringList MemoLines(QPlainTextEdit* memo) { return memo->toPlainText().split('\n'); }

}  // namespace windowtest
