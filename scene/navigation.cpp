#include "scene/navigation.h"

#include <algorithm>
#include <cstdint>

namespace ruvik {

namespace {
// Level coordinates wrap in 32 bits instead of overflowing.
int32_t Moved(int32_t value, int step) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}
}  // namespace

NudgeOutcome NudgeSelected(Session& session, int key, bool shift) {
  NudgeOutcome out;
  if (!shift) return out;
  out.clearFocus = true;
  Ttrlevel& level = session.level;
  const int s = session.selectedItem;
  int dx = 0, dy = 0, dz = 0;
  switch (key) {
    case kKeyLeft:
      dx = -kNudgeStep;
      break;
    case kKeyUp:
      dz = kNudgeStep;
      break;
    case kKeyRight:
      dx = kNudgeStep;
      break;
    case kKeyDown:
      dz = -kNudgeStep;
      break;
    case kKeyPageUp:  // the level's Y axis points down
      dy = -kNudgeStep;
      break;
    case kKeyPageDown:
      dy = kNudgeStep;
      break;
    default:
      break;
  }
  const bool arrow = dx != 0 || dy != 0 || dz != 0;
  const std::optional<LevelSlot> before = SnapshotItem(level, s);
  const size_t items = Held(level.numItems, level.items1);
  // Records are packed: their fields are changed in place, never through pointers.
  if (s >= 0 && s < level.numItems) {
    if (size_t(s) < items && arrow) {
      level.items1[size_t(s)].x = Moved(level.items1[size_t(s)].x, dx);
      level.items1[size_t(s)].y = Moved(level.items1[size_t(s)].y, dy);
      level.items1[size_t(s)].z = Moved(level.items1[size_t(s)].z, dz);
      out.rebuild = true;
    }
  } else if (s >= 0) {
    const size_t a = size_t(s - std::max(level.numItems, 0));
    if (a < Held(level.numAiObjects, level.aiObjects) && arrow) {
      level.aiObjects[a].x = Moved(level.aiObjects[a].x, dx);
      level.aiObjects[a].y = Moved(level.aiObjects[a].y, dy);
      level.aiObjects[a].z = Moved(level.aiObjects[a].z, dz);
      out.rebuild = true;
    }
  }
  // Both forms of an item agree after every Shift key.
  if (s >= 0 && size_t(s) < items && size_t(s) < level.items2.size()) {
    level.items2[size_t(s)].x = level.items1[size_t(s)].x;
    level.items2[size_t(s)].y = level.items1[size_t(s)].y;
    level.items2[size_t(s)].z = level.items1[size_t(s)].z;
  }
  // Into the edit history (steps of one entry undo as one).
  out.change = RecordItemChange(session, before);
  return out;
}

}  // namespace ruvik
