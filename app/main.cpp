// ruvikinspect: the main window, with an optional level to open.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "app/window_logic.h"
#include "level/messages.h"

namespace {

void SetUpParser(QCommandLineParser& parser) {
  parser.setApplicationDescription("Inspect, edit and save classic Tomb Raider levels.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("level", "A level file to open.", "[LEVEL]");
}

void Name(QCoreApplication& app) {
  app.setApplicationName("RuvikInspect");
  app.setApplicationVersion(RUVIK_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  if (!ruvik::HasDesktop(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                         std::getenv("WAYLAND_DISPLAY"))) {
    // --help and --version work anywhere; the window needs a display, and
    // without one Qt would abort: say so in one line.
    QCoreApplication core(argc, argv);
    Name(core);
    QCommandLineParser parser;
    SetUpParser(parser);
    parser.process(core);
    std::fprintf(stderr, "%s\n", ruvik::kNoDesktopMessage);
    return 1;
  }
  QApplication app(argc, argv);
  Name(app);
  QApplication::setDesktopFileName("ruvikinspect");
  QApplication::setWindowIcon(QIcon(QApplication::applicationDirPath() + "/ruvikinspect.png"));

  QCommandLineParser parser;
  SetUpParser(parser);
  parser.process(app);

  ruvik::SetMessageHandler([](const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), "RuvikInspect",
                             QString::fromStdString(text));
  });
  // Failures (a level that does not open or save) with the error icon.
  ruvik::SetErrorHandler([](const std::string& text) {
    QMessageBox::critical(QApplication::activeWindow(), "RuvikInspect",
                          QString::fromStdString(text));
  });

  ruvik::TForm1 window;
  window.show();
  const QStringList levels = parser.positionalArguments();
  if (!levels.isEmpty()) window.OpenLevel(levels.first());
  return app.exec();
}
