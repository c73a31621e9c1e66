/*
 * Implements the edit history declared in history.h: comparing level slots, reading them from the
 * level, writing them back, and the undo stack itself. Each edit holds two slot lists: `before`
 * (records as they were) and `after`. Record trims any redo tail and can merge a repeated edit
 * into the last one. Undo and Redo move `done_` and hand the matching list to Apply, which
 * restores each slot in order, asks the session to rebuild what the edit's refresh bits name, and
 * repairs the selection. `saved_` is the `done_` value at the last save, and IsModified compares
 * against it.
 */
#include "inspector/history.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "inspector/session.h"

namespace ruvik {

namespace {

// Level records are packed file layouts without padding: equal bytes are
// equal records.
template <typename T>
bool SameRecord(const T& a, const T& b) {
  // Byte comparison only means record equality for trivially copyable types, so any other type
  // fails to compile here rather than being compared wrongly.
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool Same(const ItemSlot& a, const ItemSlot& b) {
  return a.index == b.index && SameRecord(a.a, b.a) && SameRecord(a.b, b.b);
}
bool Same(const AiObjectSlot& a, const AiObjectSlot& b) {
  return a.index == b.index && SameRecord(a.record, b.record);
}
bool Same(const ItemCountSlot& a, const ItemCountSlot& b) { return a.count == b.count; }
bool Same(const StaticSlot& a, const StaticSlot& b) {
  return a.room == b.room && a.index == b.index && SameRecord(a.a, b.a) && SameRecord(a.b, b.b);
}
bool Same(const StaticCountSlot& a, const StaticCountSlot& b) {
  return a.room == b.room && a.count == b.count;
}
bool Same(const RoomFlagsSlot& a, const RoomFlagsSlot& b) {
  return a.room == b.room && a.flags == b.flags;
}
bool Same(const WeatherSlot& a, const WeatherSlot& b) { return a.word == b.word; }
bool Same(const AiObjectCountSlot& a, const AiObjectCountSlot& b) { return a.count == b.count; }
bool Same(const FloorWordsSlot& a, const FloorWordsSlot& b) {
  return a.indices == b.indices && a.words == b.words;
}
bool Same(const TrcRoomFieldSlot& a, const TrcRoomFieldSlot& b) {
  return a.room == b.room && a.line == b.line && a.value == b.value;
}

// Same kind of record at the same place, whatever it holds.
bool SamePlace(const LevelSlot& a, const LevelSlot& b) {
  // Checking the alternative first keeps the std::get below from ever throwing bad_variant_access.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, ItemSlot> || std::is_same_v<T, AiObjectSlot>) {
          return x.index == y.index;
        } else if constexpr (std::is_same_v<T, StaticSlot>) {
          return x.room == y.room && x.index == y.index;
        } else if constexpr (std::is_same_v<T, StaticCountSlot> ||
                             std::is_same_v<T, RoomFlagsSlot>) {
          return x.room == y.room;
        } else if constexpr (std::is_same_v<T, TrcRoomFieldSlot>) {
          return x.room == y.room && x.line == y.line;
        } else if constexpr (std::is_same_v<T, FloorWordsSlot>) {
          return x.indices == y.indices;
        } else {
          // Weather and the two count slots have one place each in the level, so any two of the
          // same kind share it.
          return true;
        }
      },
      a);
}

bool SameSlots(const std::vector<LevelSlot>& a, const std::vector<LevelSlot>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    // This compares contents through the operator== defined below, not just places.
    if (!(a[k] == b[k])) return false;
  }
  return true;
}

bool SamePlaces(const std::vector<LevelSlot>& a, const std::vector<LevelSlot>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (!SamePlace(a[k], b[k])) return false;
  }
  return true;
}

troom* RoomAt(Ttrlevel& l, int r) {
  // Both the header count and the vector size are checked, so a room count larger than the loaded
  // rooms gives null instead of reading past the vector.
  return r >= 0 && r < l.numRooms && size_t(r) < l.rooms.size() ? &l.rooms[r] : nullptr;
}
const troom* RoomAt(const Ttrlevel& l, int r) {
  return r >= 0 && r < l.numRooms && size_t(r) < l.rooms.size() ? &l.rooms[r] : nullptr;
}

}  // namespace

bool operator==(const LevelSlot& a, const LevelSlot& b) {
  if (a.index() != b.index()) return false;
  return std::visit([&](const auto& x) { return Same(x, std::get<std::decay_t<decltype(x)>>(b)); },
                    a);
}

uint16_t Weather(const Ttrlevel& l) {
  // Low byte first: header bytes 0x34 and 0x12 at positions 2 and 3 give the word 0x1234.
  return static_cast<uint16_t>(l.trcHeader[2] | (l.trcHeader[3] << 8));
}

uint32_t ReadTrcRoomField(const troom& r, int line) {
  switch (line) {
    case 0:
      // The signed height is returned as its bit pattern; -1 reads as 0xFFFFFFFF, and
      // WriteTrcRoomField casts it back, so a read-write round trip keeps the value.
      return static_cast<uint32_t>(r.roomY);
    case 1: {
      uint32_t v;
      // The four bytes are taken as one word in host byte order, and WriteTrcRoomField copies them
      // back the same way.
      std::memcpy(&v, r.reverbWater, 4);
      return v;
    }
    case 2:
      return r.filler1;
    case 3:
      return r.filler2;
    case 4:
      return r.nullRoomMarker;
    case 5:
      return r.separator2;
    case 6:
      return r.roomYTop;
    case 7:
      return r.roomYBottom;
    case 8:
      return r.layerOffset;
    case 9:
      return r.verticesOffset;
    case 10:
      return r.polyOffset;
    case 11:
      return r.polyOffset2;
    case 12:
      return r.vertexDataSize;
    default:
      return 0;
  }
}

void WriteTrcRoomField(troom& r, int line, uint32_t v) {
  switch (line) {
    case 0:
      r.roomY = static_cast<int32_t>(v);
      break;
    case 1:
      std::memcpy(r.reverbWater, &v, 4);
      break;
    case 2:
      r.filler1 = v;
      break;
    case 3:
      r.filler2 = v;
      break;
    case 4:
      r.nullRoomMarker = v;
      break;
    case 5:
      r.separator2 = v;
      break;
    case 6:
      r.roomYTop = v;
      break;
    case 7:
      r.roomYBottom = v;
      break;
    case 8:
      r.layerOffset = v;
      break;
    case 9:
      r.verticesOffset = v;
      break;
    case 10:
      r.polyOffset = v;
      break;
    case 11:
      r.polyOffset2 = v;
      break;
    case 12:
      r.vertexDataSize = v;
      break;
    default:
      break;
  }
}

std::optional<LevelSlot> CaptureItem(const Ttrlevel& l, int i) {
  // An item needs both of its forms, so the shorter of the two arrays bounds the index.
  if (i < 0 || size_t(i) >= l.items1.size() || size_t(i) >= l.items2.size()) return std::nullopt;
  return ItemSlot{i, l.items1[i], l.items2[i]};
}

std::optional<LevelSlot> CaptureAiObject(const Ttrlevel& l, int j) {
  if (j < 0 || size_t(j) >= l.aiObjects.size()) return std::nullopt;
  return AiObjectSlot{j, l.aiObjects[j]};
}

std::optional<LevelSlot> CaptureStatic(const Ttrlevel& l, int r, int k) {
  const troom* room = RoomAt(l, r);
  // As with items, a static mesh needs both record forms, so the shorter array bounds the index.
  if (!room || k < 0 || size_t(k) >= room->statics18.size() || size_t(k) >= room->statics20.size())
    return std::nullopt;
  return StaticSlot{r, k, room->statics18[k], room->statics20[k]};
}

std::optional<LevelSlot> CaptureRoomFlags(const Ttrlevel& l, int r) {
  const troom* room = RoomAt(l, r);
  if (!room) return std::nullopt;
  return RoomFlagsSlot{r, room->flags};
}

std::optional<LevelSlot> CaptureTrcRoomField(const Ttrlevel& l, int r, int line) {
  const troom* room = RoomAt(l, r);
  if (!room || line < 0 || line >= kTrcRoomLines) return std::nullopt;
  return TrcRoomFieldSlot{r, line, ReadTrcRoomField(*room, line)};
}

LevelSlot CaptureWeather(const Ttrlevel& l) { return WeatherSlot{Weather(l)}; }

// Each branch repeats the capture bounds checks, because a count slot written earlier in the same
// list may already have shrunk the arrays.
void Restore(Ttrlevel& l, const LevelSlot& slot) {
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ItemSlot>) {
          if (s.index >= 0 && size_t(s.index) < l.items1.size() &&
              size_t(s.index) < l.items2.size()) {
            l.items1[s.index] = s.a;
            l.items2[s.index] = s.b;
          }
        } else if constexpr (std::is_same_v<T, AiObjectSlot>) {
          if (s.index >= 0 && size_t(s.index) < l.aiObjects.size()) l.aiObjects[s.index] = s.record;
        } else if constexpr (std::is_same_v<T, ItemCountSlot>) {
          l.SetItemCount(s.count);
        } else if constexpr (std::is_same_v<T, StaticSlot>) {
          troom* room = RoomAt(l, s.room);
          if (room && s.index >= 0 && size_t(s.index) < room->statics18.size() &&
              size_t(s.index) < room->statics20.size()) {
            room->statics18[s.index] = s.a;
            room->statics20[s.index] = s.b;
          }
        } else if constexpr (std::is_same_v<T, StaticCountSlot>) {
          if (troom* room = RoomAt(l, s.room)) room->SetStaticCount(s.count);
        } else if constexpr (std::is_same_v<T, RoomFlagsSlot>) {
          if (troom* room = RoomAt(l, s.room)) room->flags = s.flags;
        } else if constexpr (std::is_same_v<T, WeatherSlot>) {
          l.trcHeader[2] = static_cast<uint8_t>(s.word);
          l.trcHeader[3] = static_cast<uint8_t>(s.word >> 8);
        } else if constexpr (std::is_same_v<T, TrcRoomFieldSlot>) {
          if (troom* room = RoomAt(l, s.room)) WriteTrcRoomField(*room, s.line, s.value);
        } else if constexpr (std::is_same_v<T, AiObjectCountSlot>) {
          // For levels up to kTR3 an AI object count slot is ignored.
          if (l.LevelVersion > kTR3) l.SetAiObjectCount(s.count);
        } else if constexpr (std::is_same_v<T, FloorWordsSlot>) {
          // When the two lists differ in length, entries past the shorter one are ignored; indices
          // beyond the current floor data are skipped.
          const size_t n = std::min(s.indices.size(), s.words.size());
          for (size_t k = 0; k < n; ++k) {
            if (s.indices[k] < l.floorData.size()) l.floorData[s.indices[k]] = s.words[k];
          }
        }
      },
      slot);
}

bool EditHistory::Record(Edit edit, bool merge) {
  // A no-op edit leaves the history untouched and reports false.
  if (SameSlots(edit.before, edit.after)) return false;
  // A new edit discards every undone edit, so redo is no longer possible.
  edits_.resize(done_);
  // If the save point lay in the discarded tail, no state in the history matches it any more, so
  // the level stays modified until the next save.
  if (saved_ && *saved_ > done_) saved_.reset();
  // A repeat extends the last edit, unless the level was saved after it:
  // the saved point must stay a state undo can return to.
  if (merge && done_ > 0 && saved_ != done_) {
    Edit& last = edits_.back();
    if (last.name == edit.name && SamePlaces(last.before, edit.before) &&
        SamePlaces(last.after, edit.after)) {
      last.after = std::move(edit.after);
      last.refresh |= edit.refresh;  // a later step may have changed more
      // A run that ends where it began (for example a move by +1 then -1) removes the edit
      // entirely. IsModified then compares the lowered `done_` with `saved_`.
      if (SameSlots(last.before, last.after)) {
        edits_.pop_back();
        --done_;
      }
      return true;
    }
  }
  edits_.push_back(std::move(edit));
  // The tail was trimmed above, so the new edit is the last one and everything is done.
  done_ = edits_.size();
  return true;
}

Change EditHistory::Apply(Session& s, const Edit& edit, const std::vector<LevelSlot>& slots) {
  // The count is taken before restoring so the selection can be remapped from the old layout.
  const int placedBefore = PlacedItemCount(s.level);
  for (const LevelSlot& slot : slots) Restore(s.level, slot);
  if (edit.refresh & kRefreshFloorData) s.FloorDataChanged();
  if (edit.refresh & kRefreshItemList) s.RebuildItemLists();
  // A new item count moves the AI objects' combined indices: the selection
  // follows its entry, and an item that is gone is no longer selected.
  const int placedAfter = PlacedItemCount(s.level);
  // Combined indices put AI objects after the placed items. With 10 items before and 12 after,
  // selection 11 (AI object 1) becomes 11-10+12=13; selection 5 is below both counts and stays.
  // With 10 before and 8 after, selection 9 was an item that no longer exists and becomes -1.
  if (placedAfter != placedBefore && s.selectedItem >= std::min(placedBefore, placedAfter)) {
    s.selectedItem =
        s.selectedItem >= placedBefore ? s.selectedItem - placedBefore + placedAfter : -1;
  }
  // A selection that no longer exists is cleared.
  if (s.selectedItem >= CombinedItemCount(s.level)) s.selectedItem = -1;
  if (s.selectedStatic >= 0 &&
      (s.selectedRoom < 0 || s.selectedStatic >= s.level.rooms[s.selectedRoom].numStatics))
    s.selectedStatic = -1;
  Change c;
  // Both flags are always set here; `label` and `message` stay empty.
  c.applied = c.modified = true;
  c.refresh = edit.refresh;
  c.page = edit.page;
  c.room = edit.room;
  c.item = edit.item;
  c.staticIndex = edit.staticIndex;
  c.name = edit.name;
  return c;
}

Change EditHistory::Undo(Session& s) {
  if (!CanUndo()) return {};
  // Decrementing first makes `done_` index the edit being undone, whose `before` list is written
  // back.
  --done_;
  return Apply(s, edits_[done_], edits_[done_].before);
}

Change EditHistory::Redo(Session& s) {
  if (!CanRedo()) return {};
  // After the increment, `done_ - 1` is the edit being redone, and its `after` list is written.
  ++done_;
  return Apply(s, edits_[done_ - 1], edits_[done_ - 1].after);
}

std::string EditHistory::UndoName() const { return CanUndo() ? edits_[done_ - 1].name : ""; }
std::string EditHistory::RedoName() const { return CanRedo() ? edits_[done_].name : ""; }

void EditHistory::Clear() {
  edits_.clear();
  done_ = 0;
  // Zero marks the empty history as the saved state, so a freshly opened level reports no unsaved
  // changes.
  saved_ = 0;
}

}  // namespace ruvik
