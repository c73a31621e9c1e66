// ruvikinspect: the main window, with an optional level to open.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "app/main_window.h"
#include "level/messages.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("RuvikInspect");
  QApplication::setApplicationVersion("1.1");
  QApplication::setDesktopFileName("ruvikinspect");
  QApplication::setWindowIcon(QIcon(QApplication::applicationDirPath() + "/ruvikinspect.png"));

  QCommandLineParser parser;
  parser.setApplicationDescription("Inspect, edit and save classic Tomb Raider levels.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("level", "A level file to open.", "[LEVEL]");
  parser.process(app);

  ruvik::SetMessageHandler([](const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), "RuvikInspect",
                             QString::fromStdString(text));
  });

  ruvik::TForm1 window;
  window.show();
  const QStringList levels = parser.positionalArguments();
  if (!levels.isEmpty()) window.OpenLevel(levels.first());
  return app.exec();
}
