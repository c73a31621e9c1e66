// Keyboard nudging of the selected item or AI object.
#pragma once

#include "inspector/edits.h"
#include "inspector/session.h"

namespace ruvik {

constexpr int kNudgeStep = 16;  // level units, 1/64 of a sector
enum : int {
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40
};

struct NudgeOutcome {
  bool clearFocus = false;  // Shift was held: no control keeps the focus
  bool rebuild = false;     // the selected entry moved
  Change change;            // as recorded in the session's edit history
};

// Shift with an arrow key moves the session's selected item (items1, with
// items2's x, y and z following) or AI object by 16 units in x or z, Shift
// with Page Up / Page Down by 16 units up or down (y - 16 / y + 16), and
// records the change in the session's edit history.
NudgeOutcome NudgeSelected(Session& session, int keyCode, bool shift);

}  // namespace ruvik
