#include "scene/navigation.h"

#include <algorithm>

namespace ruvik {

NudgeOutcome NudgeSelected(Session& session, int key, bool shift) {
  NudgeOutcome out;
  if (!shift) return out;
  out.clearFocus = true;
  Ttrlevel& level = session.level;
  const int s = session.selectedItem;
  const int items = std::min<int>(level.numItems, int(level.items1.size()));
  int32_t* x = nullptr;
  int32_t* z = nullptr;
  if (s >= 0 && s < level.numItems) {
    if (s < items) x = &level.items1[size_t(s)].x, z = &level.items1[size_t(s)].z;
  } else if (s >= level.numItems) {
    const size_t a = size_t(s - level.numItems);
    if (a < size_t(std::max(level.numAiObjects, 0)) && a < level.aiObjects.size())
      x = &level.aiObjects[a].x, z = &level.aiObjects[a].z;
  }
  if (x) {
    switch (key) {
      case kKeyLeft:
        *x -= kNudgeStep, out.rebuild = true;
        break;
      case kKeyUp:
        *z += kNudgeStep, out.rebuild = true;
        break;
      case kKeyRight:
        *x += kNudgeStep, out.rebuild = true;
        break;
      case kKeyDown:
        *z -= kNudgeStep, out.rebuild = true;
        break;
      default:
        break;
    }
  }
  // Both forms of an item agree after every Shift key.
  if (s >= 0 && s < items && size_t(s) < level.items2.size()) {
    level.items2[size_t(s)].x = level.items1[size_t(s)].x;
    level.items2[size_t(s)].z = level.items1[size_t(s)].z;
  }
  return out;
}

}  // namespace ruvik
