/*
 * Implements the exact edits by routing every item command through EditEntry and every static
 * command through EditStaticForm. Each of those checks the target, captures the record before and
 * after the change, and hands one Edit to FinishEdit with the pages to refresh. Placed items live
 * in two record forms, items1 and items2, and the item setters write both. AI objects follow the
 * placed items in the combined index. Setters for fields a game may lack first ask
 * ItemFieldMissing or StaticFieldMissing and, when it gives a sentence, return a refused Change
 * carrying it.
 */
#include "inspector/exact_edits.h"

#include <cmath>
#include <utility>

#include "inspector/edits.h"

namespace ruvik {

namespace {

const char kNoOcb[] = "The first three games keep no OCB in their items.";
const char kAiNoIntensity[] = "AI objects hold no intensity.";
const char kTr1OneIntensity[] = "The first game's items hold a single intensity word.";
const char kOcbInIntensity2[] =
    "The fourth and fifth games keep the OCB in this word; change it as the OCB.";
const char kTr1StaticOneIntensity[] =
    "The first game's static meshes hold a single intensity word.";
const char kNoWeather[] = "Only fifth-game levels (.trc) store the weather.";

// Every version up to kTR1Addon counts as the first game's family: its items are read from items1
// and its statics from the 18-byte form.
bool Tr1Family(const Ttrlevel& l) { return l.LevelVersion <= kTR1Addon; }

// Little-endian 16-bit word from two bytes, e.g. {0x34, 0x12} gives 0x1234; SetWord writes the
// same byte order back.
uint16_t Word(const uint8_t b[2]) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
void SetWord(uint8_t b[2], uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

// True only for an open session and an index inside the combined list, where placed items come
// first and AI objects after them.
bool IsEntry(const Session& s, int i) {
  return s.IsOpen() && i >= 0 && i < CombinedItemCount(s.level);
}

// Only the message is set and every other member keeps its default, so the caller gets the reason
// without anything applied.
Change Refused(const std::string& message) {
  Change c;
  c.message = message;
  return c;
}

// Runs `onItem` on both forms of a placed item, or `onAi` on an AI object,
// and records the change as one edit.
template <typename FItem, typename FAi>
Change EditEntry(Session& s, int i, const char* name, FItem onItem, FAi onAi) {
  // An invalid target gives a default Change with no message, which is the silent refusal the
  // header describes.
  if (!IsEntry(s, i)) return {};
  Ttrlevel& l = s.level;
  const int placed = PlacedItemCount(l);
  const uint32_t refresh = kRefreshItemInfo | kRefreshScene;
  Edit e;
  e.name = name;
  e.page = EditPage::kItems;
  e.refresh = refresh;
  e.item = i;
  // Indices below the placed count address items1 and items2 at the same position; the rest
  // address aiObjects, e.g. with 10 placed items entry 12 is AI object 2.
  if (i < placed) {
    e.room = l.items1[i].room;
    // The snapshot must be taken before the callback runs, or before and after would match and the
    // history could not restore the old record.
    e.before = {*CaptureItem(l, i)};
    onItem(l.items1[i], l.items2[i]);
    e.after = {*CaptureItem(l, i)};
  } else {
    const int j = i - placed;
    e.room = l.aiObjects[j].room;
    e.before = {*CaptureAiObject(l, j)};
    onAi(l.aiObjects[j]);
    e.after = {*CaptureAiObject(l, j)};
  }
  return FinishEdit(s, std::move(e), refresh);
}

// Same pattern as EditEntry for one static mesh. The room and static must fall within both the
// declared counts and the stored vectors, and the callback gets both forms plus whether the
// 18-byte first-game form is in use.
template <typename F>
Change EditStaticForm(Session& s, int r, int k, const char* name, F change) {
  if (!s.IsOpen()) return {};
  Ttrlevel& l = s.level;
  if (r < 0 || r >= l.numRooms || size_t(r) >= l.rooms.size()) return {};
  troom& room = l.rooms[r];
  // k is checked against both vectors because the callback receives references into both, even
  // though it writes only one.
  if (k < 0 || k >= room.numStatics || size_t(k) >= room.statics18.size() ||
      size_t(k) >= room.statics20.size())
    return {};
  Edit e;
  e.name = name;
  e.page = EditPage::kStaticMeshes;
  e.refresh = kRefreshScene | kRefreshStaticInfo;
  e.room = r;
  e.staticIndex = k;
  e.before = {*CaptureStatic(l, r, k)};
  change(room.statics18[k], room.statics20[k], Tr1Family(l));
  e.after = {*CaptureStatic(l, r, k)};
  return FinishEdit(s, std::move(e), kRefreshScene | kRefreshStaticInfo);
}

// Any axis other than X or Y falls through to the Z name.
const char* AxisName(Axis a, bool item) {
  switch (a) {
    case Axis::kX:
      return item ? "Set Item X" : "Set Static X";
    case Axis::kY:
      return item ? "Set Item Y" : "Set Static Y";
    default:
      return item ? "Set Item Z" : "Set Static Z";
  }
}

}  // namespace

// ---- angles ----

double AngleDegrees(uint16_t units) { return units * 360.0 / 65536.0; }

// NaN and infinity give 0. fmod keeps the input's sign, so -90 stays -90 and is moved to 270,
// which is 270 * 65536 / 360 = 49152 units. A value that rounds up to 65536 is masked back to 0.
uint16_t AngleFromDegrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double turn = std::fmod(degrees, 360.0);
  if (turn < 0) turn += 360.0;
  const long units = std::lround(turn * 65536.0 / 360.0);
  return static_cast<uint16_t>(units & 0xFFFF);
}

// ---- what the game holds ----

std::string ItemFieldMissing(const Ttrlevel& l, int i, ItemField field) {
  // An index at or past the placed count is treated as an AI object, including one beyond the
  // combined list.
  const bool ai = i >= PlacedItemCount(l);
  switch (field) {
    case ItemField::kOcb:
      // Only placed items up to the third game lack an OCB; AI objects and later items pass.
      return !ai && l.LevelVersion <= kTR3 ? kNoOcb : "";
    case ItemField::kIntensity1:
      return ai ? kAiNoIntensity : "";
    case ItemField::kIntensity2:
      if (ai) return kAiNoIntensity;
      if (Tr1Family(l)) return kTr1OneIntensity;
      // From the fourth game on, the second intensity word carries the OCB, so it is refused here
      // and changed through SetItemOcb instead.
      if (l.LevelVersion > kTR3) return kOcbInIntensity2;
      return "";
    default:
      return "";
  }
}

std::string StaticFieldMissing(const Ttrlevel& l, StaticField field) {
  return field == StaticField::kIntensity2 && Tr1Family(l) ? kTr1StaticOneIntensity : "";
}

std::string WeatherMissing(const Ttrlevel& l) { return l.LevelVersion == kTRC ? "" : kNoWeather; }

// ---- reading ----

ItemValues ReadItem(const Ttrlevel& l, int i) {
  ItemValues v;
  // An out-of-range index returns valid false with every value zero.
  if (i < 0 || i >= CombinedItemCount(l)) return v;
  v.valid = true;
  const int placed = PlacedItemCount(l);
  if (i < placed) {
    const Item1& a = l.items1[i];
    const Item2& b = l.items2[i];
    // Fields the game does not hold stay zero.
    if (Tr1Family(l)) {
      v.objectId = a.objectId, v.room = a.room;
      v.x = a.x, v.y = a.y, v.z = a.z;
      v.angle = Word(a.angle);
      v.intensity1 = Word(a.intensity);
      v.flags = a.flags;
    } else {
      v.objectId = b.objectId, v.room = b.room;
      v.x = b.x, v.y = b.y, v.z = b.z;
      v.angle = Word(b.angle);
      v.intensity1 = Word(b.intensity1);
      if (l.LevelVersion > kTR3) {
        // The word is reinterpreted as signed, e.g. 0xFFFF reads as OCB -1.
        v.ocb = static_cast<int16_t>(Word(b.intensity2));
      } else {
        v.intensity2 = Word(b.intensity2);
      }
      v.flags = b.flags;
    }
  } else {
    const AiObject& a = l.aiObjects[i - placed];
    v.aiObject = true;
    v.objectId = a.objectId, v.room = a.room;
    v.x = a.x, v.y = a.y, v.z = a.z;
    v.angle = static_cast<uint16_t>(a.angle);
    v.ocb = a.ocb;
    // The AI flag byte is moved into the high byte, so its bit 0 reads as kItemInvisible (0x0100)
    // and callers see a single layout.
    v.flags = static_cast<uint16_t>((a.flags & 0xFF) << 8);
  }
  // Bits 9 to 13 become bits 0 to 4, e.g. flags 0x3E00 give mask 0x1F.
  v.activationMask = static_cast<uint8_t>((v.flags & kItemActivationMask) >> 9);
  return v;
}

// The room is checked against numRooms and the vector, and k against numStatics and the form in
// use. The first game's single intensity lands in intensity1 with intensity2 left at 0.
StaticValues ReadStatic(const Ttrlevel& l, int r, int k) {
  StaticValues v;
  if (r < 0 || r >= l.numRooms || size_t(r) >= l.rooms.size()) return v;
  const troom& room = l.rooms[r];
  if (k < 0 || k >= room.numStatics) return v;
  if (Tr1Family(l)) {
    if (size_t(k) >= room.statics18.size()) return v;
    const RoomStatic18& s = room.statics18[k];
    v = StaticValues{true, s.objectId, s.x, s.y, s.z, s.rotation, s.intensity, 0};
  } else {
    if (size_t(k) >= room.statics20.size()) return v;
    const RoomStatic20& s = room.statics20[k];
    v = StaticValues{true, s.objectId, s.x, s.y, s.z, s.rotation, s.intensity1, s.intensity2};
  }
  return v;
}

// ---- item edits ----

Change SetItemPosition(Session& s, int i, Axis axis, int32_t value) {
  return EditEntry(
      s, i, AxisName(axis, true),
      [&](Item1& a, Item2& b) {
        // The chained assignment keeps items1 and items2 equal.
        if (axis == Axis::kX) a.x = b.x = value;
        if (axis == Axis::kY) a.y = b.y = value;
        if (axis == Axis::kZ) a.z = b.z = value;
      },
      [&](AiObject& a) {
        if (axis == Axis::kX) a.x = value;
        if (axis == Axis::kY) a.y = value;
        if (axis == Axis::kZ) a.z = value;
      });
}

Change SetItemAngle(Session& s, int i, uint16_t units) {
  return EditEntry(
      s, i, "Set Item Angle",
      [&](Item1& a, Item2& b) {
        SetWord(a.angle, units);
        SetWord(b.angle, units);
      },
      [&](AiObject& a) {
        // A negative angle was stored sign-extended: keep that form.
        const int32_t old = a.angle;
        // Example: with a negative old angle, units 0xC000 are stored as int16 -16384; with a
        // non-negative old angle the same units are stored as 49152.
        a.angle = old < 0 ? static_cast<int16_t>(units) : static_cast<int32_t>(units);
      });
}

Change SetItemAngleDegrees(Session& s, int i, double degrees) {
  return SetItemAngle(s, i, AngleFromDegrees(degrees));
}

Change SetItemOcb(Session& s, int i, int16_t ocb) {
  // The target is checked first so that an invalid index is refused with no message rather than a
  // field sentence.
  if (!IsEntry(s, i)) return {};
  if (std::string why = ItemFieldMissing(s.level, i, ItemField::kOcb); !why.empty())
    return Refused(why);
  const uint16_t word = static_cast<uint16_t>(ocb);
  return EditEntry(
      s, i, "Set OCB",
      [&](Item1& a, Item2& b) {
        SetWord(b.intensity2, word);
        // items1 has one byte per intensity slot, so only the OCB's low byte is mirrored there.
        a.intensity[1] = static_cast<uint8_t>(word);
      },
      [&](AiObject& a) { a.ocb = ocb; });
}

Change SetItemIntensity(Session& s, int i, int which, uint16_t value) {
  // Any `which` other than 1 or 2 is refused silently.
  if (!IsEntry(s, i) || (which != 1 && which != 2)) return {};
  const ItemField field = which == 1 ? ItemField::kIntensity1 : ItemField::kIntensity2;
  if (std::string why = ItemFieldMissing(s.level, i, field); !why.empty()) return Refused(why);
  const bool tr1 = Tr1Family(s.level);
  // The AI callback does nothing because ItemFieldMissing already refuses intensity for AI
  // objects.
  return EditEntry(
      s, i, "Set Intensity",
      [&](Item1& a, Item2& b) {
        if (tr1) {  // the one word; the later form holds its two bytes apart
          SetWord(a.intensity, value);
          // Example: 0x1234 stores 0x0034 in intensity1 and 0x0012 in intensity2 of the items2
          // form.
          SetWord(b.intensity1, value & 0xFF);
          SetWord(b.intensity2, value >> 8);
        } else if (which == 1) {
          SetWord(b.intensity1, value);
          // Only the low byte fits in the items1 byte.
          a.intensity[0] = static_cast<uint8_t>(value);
        } else {
          SetWord(b.intensity2, value);
          a.intensity[1] = static_cast<uint8_t>(value);
        }
      },
      [](AiObject&) {});
}

Change SetItemFlags(Session& s, int i, uint16_t flags) {
  // Only bits 8 to 15 are taken; each form keeps its own low byte.
  const uint16_t high = flags & 0xFF00;
  // For an AI object the high byte is shifted into its low byte, the reverse of ReadItem's
  // mapping, e.g. 0x4100 stores 0x41.
  return EditEntry(
      s, i, "Set Item Flags",
      [&](Item1& a, Item2& b) {
        a.flags = static_cast<uint16_t>((a.flags & 0x00FF) | high);
        b.flags = static_cast<uint16_t>((b.flags & 0x00FF) | high);
      },
      [&](AiObject& a) { a.flags = static_cast<uint16_t>((a.flags & 0xFF00) | (high >> 8)); });
}

Change SetItemFlag(Session& s, int i, uint16_t bit, bool on) {
  if (!IsEntry(s, i)) return {};
  // Reads the flags in the item layout, with AI objects already mapped by ReadItem, so one bit can
  // change and the whole high byte is written back.
  const uint16_t flags = ReadItem(s.level, i).flags;
  return SetItemFlags(s, i, static_cast<uint16_t>(on ? flags | bit : flags & ~bit));
}

Change SetActivationMask(Session& s, int i, uint8_t mask) {
  if (!IsEntry(s, i)) return {};
  const uint16_t flags = ReadItem(s.level, i).flags;
  // Only five mask bits are used, placed at bits 9 to 13: mask 0x03 sets 0x0600 and clears the
  // other mask bits.
  return SetItemFlags(s, i,
                      static_cast<uint16_t>((flags & ~kItemActivationMask) | ((mask & 0x1F) << 9)));
}

// ---- static mesh edits ----

Change SetStaticPosition(Session& s, int r, int k, Axis axis, int32_t value) {
  return EditStaticForm(s, r, k, AxisName(axis, false),
                        [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
                          // Packed records: assign the members, never bind references.
                          if (tr1) {
                            // Only the form matching the game is written; the other form stays
                            // unchanged.
                            if (axis == Axis::kX) a.x = value;
                            if (axis == Axis::kY) a.y = value;
                            if (axis == Axis::kZ) a.z = value;
                          } else {
                            if (axis == Axis::kX) b.x = value;
                            if (axis == Axis::kY) b.y = value;
                            if (axis == Axis::kZ) b.z = value;
                          }
                        });
}

Change SetStaticAngle(Session& s, int r, int k, uint16_t units) {
  return EditStaticForm(s, r, k, "Set Static Angle",
                        [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
                          if (tr1) {
                            a.rotation = units;
                          } else {
                            b.rotation = units;
                          }
                        });
}

Change SetStaticAngleDegrees(Session& s, int r, int k, double degrees) {
  return SetStaticAngle(s, r, k, AngleFromDegrees(degrees));
}

Change SetStaticIntensity(Session& s, int r, int k, int which, uint16_t value) {
  if (!s.IsOpen() || (which != 1 && which != 2)) return {};
  if (which == 2) {
    if (std::string why = StaticFieldMissing(s.level, StaticField::kIntensity2); !why.empty()) {
      // A static that does not exist still gets the silent refusal rather than the first-game
      // sentence.
      if (!ReadStatic(s.level, r, k).valid) return {};
      return Refused(why);
    }
  }
  return EditStaticForm(s, r, k, "Set Static Intensity",
                        [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
                          if (tr1) {
                            // Only `which` 1 reaches this branch for the first game, because 2 is
                            // refused above.
                            a.intensity = value;
                          } else if (which == 1) {
                            b.intensity1 = value;
                          } else {
                            b.intensity2 = value;
                          }
                        });
}

}  // namespace ruvik
