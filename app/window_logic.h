// Small rules of the main window that need no window: hints, recent files,
// the room flag boxes, the weather choice and the caption.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "inspector/edits.h"

namespace ruvik {

// The long part of a hint: the text after "|", or the whole hint.
QString LongHint(const QString& hint);
// The short part: the text before "|", or the whole hint.
QString ShortHint(const QString& hint);

// Puts `path` first in the list of recent levels, without duplicates, and
// keeps at most `limit` entries.
QStringList AddRecentFile(QStringList recent, const QString& path, int limit = 8);

// "Water Enabled", "Sky Enabled", "Outdoor Enabled", "QuickSand Enabled"
// from the low byte of a room's flags.
std::array<bool, 4> RoomFlagChecks(uint16_t flags);
inline constexpr std::array<uint8_t, 4> kRoomFlagBits = {kRoomFlagWater, kRoomFlagSky,
                                                         kRoomFlagOutdoor, kRoomFlagQuicksand};

// The weather radio button to check for a weather word: 0 "Normal",
// 1 "Raining", 2 "Snowing"; -1 leaves them as they are.
int WeatherChoice(uint16_t weatherWord);

// "Column:<c> Row:<r>", the status bar's sector text.
QString SectorStatus(int column, int row);

// The caption of the window for an open file ("[*]" marks unsaved edits).
QString CaptionFor(const QString& fileName);

// Text of the reason a level did not open, for a load status 1 or 2.
QString OpenFailureText(const QString& fileName, int status);

// Whether the window can be shown, from the environment's QT_QPA_PLATFORM,
// DISPLAY and WAYLAND_DISPLAY (null or empty when unset): a platform that
// needs no display (offscreen, minimal, ...) always can; X11 needs DISPLAY,
// Wayland WAYLAND_DISPLAY, and the default either of them.
bool HasDesktop(const char* platform, const char* display, const char* waylandDisplay);
// The one line the program prints when it cannot be shown.
extern const char kNoDesktopMessage[];

}  // namespace ruvik
