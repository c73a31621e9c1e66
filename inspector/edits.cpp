/*
 * Implements the editing commands: each one checks its target, makes an Edit through NewEdit with
 * the refresh bits that undo and redo will use, captures the touched slot of the level, changes
 * the level, captures the slot again and hands the Edit to FinishEdit. FinishEdit records the step
 * in the session's history and turns it into the Change the window acts on. Items are written in
 * both items1 and items2 through EditItem. Statics go through EditStatic, which also passes
 * whether the level keeps the 18-byte form. Commands that change what is listed rebuild the
 * session's item lists and clear or move its selection before returning.
 */
#include "inspector/edits.h"

#include <utility>

#include "inspector/exact_edits.h"

namespace ruvik {

// Copies the edit's page, room, item, static and name into the Change before the Edit moves into
// the history. `refresh` is what this call's window updates, while the Edit keeps the bits NewEdit
// gave it for undo and redo. `modified` is whatever Record returns.
Change FinishEdit(Session& s, Edit e, uint32_t refresh, bool merge) {
  Change c;
  c.applied = true;
  c.refresh = refresh;
  c.page = e.page;
  c.room = e.room;
  c.item = e.item;
  c.staticIndex = e.staticIndex;
  c.name = e.name;
  c.modified = s.history.Record(std::move(e), merge);
  return c;
}

std::string RoomStaticsFullMessage(int count) {
  return "This room already holds " + std::to_string(count) +
         " static meshes; a room holds at most " + std::to_string(kMaxRoomStatics) +
         ": no copy was made.";
}

namespace {

const char kItemsFull[] = "The level already holds as many items as it can: no copy was made.";

// Products of the position boxes wrap in 32 bits.
int32_t Scaled(int32_t value, uint32_t step) {
  // The product is taken in uint32_t so that overflow wraps instead of being undefined: 5000000 x
  // 512 = 2560000000 becomes -1734967296.
  return static_cast<int32_t>(static_cast<uint32_t>(value) * step);
}
// Keeps the low 16 bits as a signed value: 70000 gives 4464, and 40000 gives -25536.
int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Placed items only: an AI object's combined index fails this test.
bool IsItem(const Session& s, int i) {
  return s.IsOpen() && i >= 0 && i < PlacedItemCount(s.level);
}

bool IsRoom(const Session& s, int r) {
  // Checks both numRooms and the vector, since either one may be the smaller.
  return s.IsOpen() && r >= 0 && r < s.level.numRooms && size_t(r) < s.level.rooms.size();
}

bool IsStatic(const Session& s, int r, int k) {
  if (!IsRoom(s, r)) return false;
  const troom& room = s.level.rooms[r];
  // Both forms must exist, because EditStatic hands both of them to its change.
  return k >= 0 && k < room.numStatics && size_t(k) < room.statics18.size() &&
         size_t(k) < room.statics20.size();
}

// True for levels that keep their statics in the 18-byte form, up to kTR1Addon.
bool KeepsStatics18(const Ttrlevel& l) { return l.LevelVersion <= kTR1Addon; }

Edit NewEdit(const char* name, EditPage page, uint32_t undoRefresh) {
  Edit e;
  e.name = name;
  e.page = page;
  e.refresh = undoRefresh;
  return e;
}

// Runs `change` on both forms of item i.
template <typename F>
Change EditItem(Session& s, int i, const char* name, uint32_t refresh, uint32_t undoRefresh,
                F change) {
  if (!IsItem(s, i)) return {};
  Edit e = NewEdit(name, EditPage::kItems, undoRefresh);
  e.item = i;
  e.room = s.level.items1[i].room;
  // Before and after are whole captures of the item, so undo and redo restore both forms at once.
  e.before = {*CaptureItem(s.level, i)};
  change(s.level.items1[i], s.level.items2[i]);
  e.after = {*CaptureItem(s.level, i)};
  return FinishEdit(s, std::move(e), refresh);
}

// Runs `change` on both forms of static k of room r.
template <typename F>
Change EditStatic(Session& s, int r, int k, const char* name, F change) {
  if (!IsStatic(s, r, k)) return {};
  Edit e = NewEdit(name, EditPage::kStaticMeshes, kRefreshScene | kRefreshStaticInfo);
  e.room = r;
  e.staticIndex = k;
  e.before = {*CaptureStatic(s.level, r, k)};
  troom& room = s.level.rooms[r];
  change(room.statics18[k], room.statics20[k], KeepsStatics18(s.level));
  e.after = {*CaptureStatic(s.level, r, k)};
  // Undo also refreshes the static's texts; the command itself refreshes only the scene.
  return FinishEdit(s, std::move(e), kRefreshScene);
}

}  // namespace

// ---- items ----

Change ChangeItemId(Session& s, int i, int32_t value) {
  Change c = EditItem(s, i, "Change ID", kRefreshRoomSelection | kRefreshItemList | kRefreshScene,
                      kRefreshItemList | kRefreshItemInfo | kRefreshScene,
                      [&](Item1& a, Item2& b) { a.objectId = b.objectId = Low16(value); });
  // Nothing is selected or rebuilt when the item did not exist.
  if (!c.applied) return c;
  // The item's room is shown, and the list names the item by its new id.
  if (IsRoom(s, c.room)) s.SelectRoom(c.room);
  // If the new room is not a room, the selection stays where it was and the Change names that
  // room.
  c.room = s.selectedRoom;
  s.RebuildItemLists();
  s.selectedItem = -1;
  return c;
}

Change ChangeItemOcb(Session& s, int i, int32_t value) {
  // The version is tested first, so in the first three games a message is set only for an item
  // that exists, and no edit is ever recorded.
  if (s.level.LevelVersion <= kTR3) {
    Change c;
    if (IsItem(s, i)) c.message = ItemFieldMissing(s.level, i, ItemField::kOcb);
    return c;
  }
  const uint16_t word = static_cast<uint16_t>(value);
  Change c =
      EditItem(s, i, "Change OCB", kRefreshOcbLabel, kRefreshItemInfo, [&](Item1&, Item2& b) {
        // The word is stored low byte first in intensity2: 300 (0x012C) gives 0x2C, then 0x01.
        b.intensity2[0] = static_cast<uint8_t>(word);
        b.intensity2[1] = static_cast<uint8_t>(word >> 8);
      });
  // The label shows the word unsigned: a value of -1 reads OCB:65535.
  if (c.applied) c.label = "OCB:" + std::to_string(word);
  return c;
}

Change RotateItem(Session& s, int i) {
  return EditItem(s, i, "Rotate", kRefreshScene, kRefreshScene | kRefreshItemInfo,
                  [](Item1& a, Item2& b) {
                    // The byte wraps: 240 + 32 gives 16.
                    a.angle[1] = static_cast<uint8_t>(a.angle[1] + 32);
                    b.angle[1] = a.angle[1];
                  });
}

Change ChangeItemX(Session& s, int i, int32_t value) {
  // One unit of `value` is 512 level units across and 256 up: value 3 gives x = 1536.
  const int32_t x = Scaled(value, 512);
  return EditItem(s, i, "Change -X-", kRefreshItemInfo | kRefreshScene,
                  kRefreshItemInfo | kRefreshScene, [&](Item1& a, Item2& b) { a.x = b.x = x; });
}

Change ChangeItemY(Session& s, int i, int32_t value) {
  const int32_t y = Scaled(value, 256);
  return EditItem(s, i, "Change -Y-", kRefreshScene, kRefreshItemInfo | kRefreshScene,
                  [&](Item1& a, Item2& b) { a.y = b.y = y; });
}

Change ChangeItemZ(Session& s, int i, int32_t value) {
  const int32_t z = Scaled(value, 512);
  return EditItem(s, i, "Change -Z-", kRefreshItemInfo | kRefreshScene,
                  kRefreshItemInfo | kRefreshScene, [&](Item1& a, Item2& b) { a.z = b.z = z; });
}

Change ChangeItemRoom(Session& s, int i, int32_t value) {
  // The room lists follow the item, so that it is drawn in its new room.
  const uint32_t refresh = kRefreshItemList | kRefreshItemInfo | kRefreshScene;
  Change c = EditItem(s, i, "Change -R-", refresh, refresh,
                      [&](Item1& a, Item2& b) { a.room = b.room = Low16(value); });
  if (c.applied) {
    // Read after the change, so the Change names the item's new room.
    c.room = s.level.items1[i].room;
    s.RebuildItemLists();
  }
  return c;
}

Change DuplicateItem(Session& s, int i) {
  if (!IsItem(s, i)) return {};
  Ttrlevel& l = s.level;
  // Counted on the combined index, since the AI objects are numbered after the items and a copy
  // moves them up.
  if (CombinedItemCount(l) >= kMaxCombinedItems) {
    Change c;
    c.message = kItemsFull;
    return c;
  }
  const uint32_t refresh = kRefreshScene | kRefreshItemList | kRefreshItemInfo;
  Edit e = NewEdit("Duplicate", EditPage::kItems, refresh);
  const int32_t n = l.numItems;
  e.item = n;
  e.room = l.items1[i].room;
  e.before = {ItemCountSlot{n}};
  const Item1 a = l.items1[i];
  const Item2 b = l.items2[i];
  // a and b were copied before the count grows, so the new slot n receives them even if growing
  // moves the vectors.
  l.SetItemCount(n + 1);
  l.items1[n] = a;
  l.items2[n] = b;
  e.after = {ItemCountSlot{n + 1}, *CaptureItem(l, n)};
  s.RebuildItemLists();
  // The copy is appended after the placed items, so its combined index is n.
  s.selectedItem = n;
  return FinishEdit(s, std::move(e), refresh);
}

std::optional<LevelSlot> SnapshotItem(const Ttrlevel& l, int i) {
  const int placed = PlacedItemCount(l);
  if (i < 0 || i >= CombinedItemCount(l)) return std::nullopt;
  // An index at or past the placed count is an AI object, captured at i - placed.
  return i < placed ? CaptureItem(l, i) : CaptureAiObject(l, i - placed);
}

Change RecordItemChange(Session& s, const std::optional<LevelSlot>& before,
                        const std::string& name) {
  // Needs a snapshot taken by SnapshotItem; the after state is captured at the same index and of
  // the same kind.
  if (!before || !s.IsOpen()) return {};
  std::optional<LevelSlot> after;
  int item = -1, roomBefore = 0, roomAfter = 0, idBefore = 0, idAfter = 0;
  if (const auto* b = std::get_if<ItemSlot>(&*before)) {
    after = CaptureItem(s.level, b->index);
    // An item index no longer among the placed items records nothing.
    if (!after || b->index >= PlacedItemCount(s.level)) return {};
    const auto& a = std::get<ItemSlot>(*after);
    item = b->index;
    roomBefore = b->a.room, roomAfter = a.a.room;
    idBefore = b->a.objectId, idAfter = a.a.objectId;
  } else if (const auto* ai = std::get_if<AiObjectSlot>(&*before)) {
    after = CaptureAiObject(s.level, ai->index);
    // AI objects are recorded only for versions after kTR3.
    if (!after || s.level.LevelVersion <= kTR3) return {};
    const auto& a = std::get<AiObjectSlot>(*after);
    item = PlacedItemCount(s.level) + ai->index;
    roomBefore = ai->record.room, roomAfter = a.record.room;
    idBefore = ai->record.objectId, idAfter = a.record.objectId;
  } else {
    return {};
  }
  uint32_t refresh = kRefreshItemInfo | kRefreshScene;
  // A new room or id changes the lists the window shows.
  if (roomBefore != roomAfter || idBefore != idAfter) {
    refresh |= kRefreshItemList;
    s.RebuildItemLists();
  }
  Edit e;
  e.name = name;
  e.page = EditPage::kItems;
  e.refresh = refresh;
  e.item = item;
  e.room = roomAfter;
  e.before = {*before};
  e.after = {*after};
  return FinishEdit(s, std::move(e), refresh, /*merge=*/true);
}

// ---- static meshes ----

Change ChangeStaticId(Session& s, int r, int k, int32_t value) {
  const uint16_t id = static_cast<uint16_t>(value);
  return EditStatic(s, r, k, "Change Static ID",
                    [&](RoomStatic18& a, RoomStatic20& b, bool) { a.objectId = b.objectId = id; });
}

Change ChangeStaticX(Session& s, int r, int k, int32_t value) {
  const int32_t x = Scaled(value, 512);
  // tr1 picks the form the level keeps; the other form is left unchanged.
  return EditStatic(s, r, k, "Change Static -X-", [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
    if (tr1) {
      a.x = x;
    } else {
      b.x = x;
    }
  });
}

Change ChangeStaticY(Session& s, int r, int k, int32_t value) {
  const int32_t y = Scaled(value, 256);
  return EditStatic(s, r, k, "Change Static -Y-", [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
    if (tr1) {
      a.y = y;
    } else {
      b.y = y;
    }
  });
}

Change ChangeStaticZ(Session& s, int r, int k, int32_t value) {
  const int32_t z = Scaled(value, 512);
  return EditStatic(s, r, k, "Change Static -Z-", [&](RoomStatic18& a, RoomStatic20& b, bool tr1) {
    if (tr1) {
      a.z = z;
    } else {
      b.z = z;
    }
  });
}

Change RotateStatic(Session& s, int r, int k) {
  return EditStatic(s, r, k, "Rotate Static", [](RoomStatic18& a, RoomStatic20& b, bool tr1) {
    // Packed records: assign the members, never bind references to them.
    if (tr1) {
      // 8192 is an eighth of the 65536 turn and wraps: 61440 + 8192 gives 4096.
      a.rotation = static_cast<uint16_t>(a.rotation + 8192);
    } else {
      b.rotation = static_cast<uint16_t>(b.rotation + 8192);
    }
  });
}

Change DuplicateStatic(Session& s, int r, int k) {
  if (!IsStatic(s, r, k)) return {};
  troom& room = s.level.rooms[r];
  // The refusal still names the page, room and static.
  if (room.numStatics >= kMaxRoomStatics) {
    Change c;
    c.page = EditPage::kStaticMeshes;
    c.room = r;
    c.staticIndex = k;
    c.message = RoomStaticsFullMessage(room.numStatics);
    return c;
  }
  Edit e = NewEdit("Duplicate Static", EditPage::kStaticMeshes,
                   kRefreshStaticList | kRefreshStaticInfo | kRefreshScene);
  const uint16_t n = room.numStatics;
  e.room = r;
  e.staticIndex = n;
  e.before = {StaticCountSlot{r, n}};
  // Both forms are copied, so the copy is whole whichever form the level keeps.
  const RoomStatic18 a = room.statics18[k];
  const RoomStatic20 b = room.statics20[k];
  // Both forms were copied before the count grows, as in DuplicateItem.
  room.SetStaticCount(static_cast<uint16_t>(n + 1));
  room.statics18[n] = a;
  room.statics20[n] = b;
  e.after = {StaticCountSlot{r, static_cast<uint16_t>(n + 1)}, *CaptureStatic(s.level, r, n)};
  // The static list of the selected room is refilled, so its selection is cleared.
  if (s.selectedRoom == r) s.selectedStatic = -1;
  return FinishEdit(s, std::move(e), kRefreshStaticList | kRefreshScene);
}

// ---- room flags and weather ----

Change SetRoomFlag(Session& s, int r, uint8_t bit, bool on) {
  if (!IsRoom(s, r)) return {};
  Edit e = NewEdit("Room Flag", EditPage::kRooms, kRefreshRoomFlags | kRefreshRoomInfo);
  e.room = r;
  e.before = {*CaptureRoomFlags(s.level, r)};
  uint16_t& flags = s.level.rooms[r].flags;
  // The bit is widened to 16 bits before inverting: clearing 0x20 from 0x0021 leaves 0x0001.
  flags = static_cast<uint16_t>(on ? flags | bit : flags & ~uint16_t(bit));
  e.after = {*CaptureRoomFlags(s.level, r)};
  // The check box already shows the new state; the room text shows the flags.
  return FinishEdit(s, std::move(e), kRefreshRoomInfo);
}

Change SetWeather(Session& s, uint16_t weather) {
  if (!s.IsOpen()) return {};
  if (std::string why = WeatherMissing(s.level); !why.empty()) {
    Change c;
    c.message = why;
    return c;
  }
  Edit e = NewEdit("Weather", EditPage::kRooms, kRefreshWeather);
  e.before = {CaptureWeather(s.level)};
  // Restore writes the new word the same way undo and redo write a WeatherSlot.
  Restore(s.level, WeatherSlot{weather});
  e.after = {CaptureWeather(s.level)};
  // The call itself refreshes nothing; kRefreshWeather is kept for undo and redo.
  return FinishEdit(s, std::move(e), kRefreshNone);
}

// ---- hidden page ----

std::vector<std::string> TrcRoomLines(const troom& room) {
  // One label for each field index that ReadTrcRoomField takes, in that order.
  static const char* const kLabels[kTrcRoomLines] = {
      "Unknown1: ",  "Unknown2: ",  "Unknown3: ",  "Unknown4: ",  "Unknown6: ",
      "Unknown7: ",  "Unknown9: ",  "Unknown10: ", "Unknown11: ", "Unknown12: ",
      "Unknown13: ", "Unknown14: ", "Unknown15: "};
  std::vector<std::string> lines;
  for (int line = 0; line < kTrcRoomLines; ++line) {
    // The field is shown signed: 0xFFFFFFFF reads -1.
    lines.push_back(kLabels[line] +
                    std::to_string(static_cast<int32_t>(ReadTrcRoomField(room, line))));
  }
  return lines;
}

std::optional<int32_t> TrcRoomLineValue(const Ttrlevel& l, int r, int line) {
  const std::optional<LevelSlot> slot = CaptureTrcRoomField(l, r, line);
  if (!slot) return std::nullopt;
  return static_cast<int32_t>(std::get<TrcRoomFieldSlot>(*slot).value);
}

Change SetTrcRoomField(Session& s, int r, int line, int32_t value) {
  if (!IsRoom(s, r) || line < 0 || line >= kTrcRoomLines) return {};
  Edit e = NewEdit("Edit Room Header", EditPage::kTrcRooms, kRefreshTrcRoomLines);
  e.room = r;
  e.before = {*CaptureTrcRoomField(s.level, r, line)};
  // The value is stored as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
  WriteTrcRoomField(s.level.rooms[r], line, static_cast<uint32_t>(value));
  e.after = {*CaptureTrcRoomField(s.level, r, line)};
  return FinishEdit(s, std::move(e), kRefreshTrcRoomLines);
}

// ---- undo and redo ----

Change UndoEdit(Session& s) { return s.history.Undo(s); }
// Undo and redo are done by the session's history, which returns the Change.
Change RedoEdit(Session& s) { return s.history.Redo(s); }

}  // namespace ruvik
