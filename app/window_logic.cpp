/*
 * Helpers for the main window that need no window. They split hints at '|', reorder the
 * recent-file list, map a room's flags and weather word to check and radio states, build the
 * status, caption and open-failure texts, and decide from environment strings whether a display
 * can be used.
 */
#include "app/window_logic.h"

#include "level/trlevel.h"

namespace ruvik {

QString LongHint(const QString& hint) {
  // Only the first '|' splits: "Save|Saves the level" gives "Saves the level".
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.left(bar);
}

QStringList AddRecentFile(QStringList recent, const QString& path, int limit) {
  // Removing before prepending moves an existing entry to the front: [a,b,c] with b gives [b,a,c].
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > limit) recent.removeLast();
  return recent;
}

std::array<bool, 4> RoomFlagChecks(uint16_t flags) {
  std::array<bool, 4> checks{};
  // Check i follows bit kRoomFlagBits[i], so the array order fixes the box order.
  for (size_t i = 0; i < checks.size(); ++i) checks[i] = (flags & kRoomFlagBits[i]) != 0;
  return checks;
}

int WeatherChoice(uint16_t word) { return word <= 2 ? word : -1; }

QString SectorStatus(int column, int row) {
  return QStringLiteral("Column:%1 Row:%2").arg(column).arg(row);
}

QString CaptionFor(const QString& fileName) { return fileName + QStringLiteral("[*]"); }

QString OpenFailureText(const QString& fileName, int status) {
  switch (status) {
    case 1:
      return QStringLiteral("Cannot open %1: no such file.").arg(fileName);
    case 2:  // the library says why: empty, too short, or an unknown signature
      return QStringLiteral("Cannot open %1: %2.")
          .arg(fileName, QString::fromStdString(NotALevelMessage(fileName.toStdString())));
    default:
      return QStringLiteral("Cannot open %1.").arg(fileName);
  }
}

const char kNoDesktopMessage[] =
    "ruvikinspect needs a desktop session (an X11 or Wayland display); without one, start it "
    "under a virtual display: xvfb-run -a ruvikinspect [LEVEL]";

bool HasDesktop(const char* platform, const char* display, const char* wayland) {
  auto set = [](const char* v) { return v && *v; };
  const QString name = set(platform) ? QString(platform) : QString();
  // Any named platform other than xcb or wayland, such as "offscreen", needs no display.
  if (!name.isEmpty() && !name.startsWith("xcb") && !name.startsWith("wayland")) return true;
  if (name.startsWith("xcb")) return set(display);
  if (name.startsWith("wayland")) return set(wayland);
  // With no platform set, either display variable is enough.
  return set(display) || set(wayland);
}

}  // namespace ruvik
