// The editing commands of the open level. Each one writes into the level at
// once, records itself in the session's edit history (when it changed
// anything) and says what the window has to refresh. A command without a
// target (no level, no such item, room or static) does nothing and returns
// a Change that is not applied.
//
// A handler reads its control, calls one command and then, by the bits of
// `Change::refresh`: shows `Change::message` when it is set; runs the room
// selection (its lists, texts and view) for `Session::selectedRoom`; refills
// the item list from `Session::itemList` and selects `Session::selectedItem`;
// shows the selected item's texts; refills the static list; rebuilds the 3D
// view. Undo and redo return the same kind of Change, naming the page, room,
// item and static they touched; the session's lists are already rebuilt and
// a selection that no longer exists is cleared.
//
// Exact values (level units, degrees), OCB, intensity, item flags and
// deleting an item are in inspector/exact_edits.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspector/history.h"
#include "inspector/session.h"

namespace ruvik {

// Records `e` (already made in the level) in the session's history and says
// what the window shows anew; every edit command ends with it. With `merge`
// a step of the same name and target joins the one before it.
Change FinishEdit(Session& session, Edit e, uint32_t refresh, bool merge = false);

// ---- items (page "Items"; `item` is the combined index of the item list) ----
// The item commands act on items only; for an AI object they do nothing.

// "Change ID": object id in both forms = low 16 bits of `value`. Selects the
// item's room, rebuilds the item lists and leaves no item selected.
Change ChangeItemId(Session& session, int item, int32_t value);
// "Change OCB": fourth and fifth game only, the OCB word of `items2` = low 16
// bits of `value`; `Change::label` is "OCB:" with the word unsigned. In the
// first three games nothing changes and `Change::message` says why.
Change ChangeItemOcb(Session& session, int item, int32_t value);
// "Rotate": the angle's high byte grows by 32 (45 degrees) in both forms.
Change RotateItem(Session& session, int item);
// "Change -X-", "Change -Y-", "Change -Z-": the coordinate in both forms =
// `value` x 512, 256 and 512 (wrapping in 32 bits).
Change ChangeItemX(Session& session, int item, int32_t value);
Change ChangeItemY(Session& session, int item, int32_t value);
Change ChangeItemZ(Session& session, int item, int32_t value);
// "Change -R-": room in both forms = low 16 bits of `value`; the item is
// listed in its new room.
Change ChangeItemRoom(Session& session, int item, int32_t value);
// "Duplicate": appends an exact copy of the item (both forms, OCB and
// intensities included) and selects it. The AI objects move up by one.
Change DuplicateItem(Session& session, int item);

// Most entries the combined item index can number.
constexpr int kMaxCombinedItems = 65536;

// Records a change of one entry of the combined item index made outside these
// commands (the Shift-arrow nudge): take `before` with SnapshotItem, change
// the level, then call this. Successive changes of the same entry with the
// same name undo as one step.
std::optional<LevelSlot> SnapshotItem(const Ttrlevel& level, int item);
Change RecordItemChange(Session& session, const std::optional<LevelSlot>& before,
                        const std::string& name = "Move Item");

// ---- static meshes (page "Static Meshes"; static `k` of room `room`) ----
// The first game's levels keep their statics in the 18-byte form; the
// commands change the form the level keeps ("Change ID" writes both).

Change ChangeStaticId(Session& session, int room, int k, int32_t value);
Change ChangeStaticX(Session& session, int room, int k, int32_t value);
Change ChangeStaticY(Session& session, int room, int k, int32_t value);
Change ChangeStaticZ(Session& session, int room, int k, int32_t value);
// "Rotate": the rotation grows by 8192 (45 degrees), wrapping.
Change RotateStatic(Session& session, int room, int k);
// "Duplicate": appends a copy of static k in both forms. A room holds at most
// kMaxRoomStatics; then nothing changes and `Change::message` says why
// (RoomStaticsFullMessage of the room's count; a damaged level may hold more).
constexpr int kMaxRoomStatics = 50;
std::string RoomStaticsFullMessage(int count);
Change DuplicateStatic(Session& session, int room, int k);

// ---- room flags and weather (page "Rooms") ----

enum : uint8_t {
  kRoomFlagWater = 0x01,      // "Water Enabled"
  kRoomFlagSky = 0x08,        // "Sky Enabled"
  kRoomFlagOutdoor = 0x20,    // "Outdoor Enabled"
  kRoomFlagQuicksand = 0x80,  // "QuickSand Enabled"
};
// Sets or clears one bit of the low byte of the room's flags.
Change SetRoomFlag(Session& session, int room, uint8_t bit, bool on);
// The weather word: 0 "Normal", 1 "Raining", 2 "Snowing". Only a fifth-game
// file stores it: for the other games nothing changes and `Change::message`
// says why (WeatherMissing).
Change SetWeather(Session& session, uint16_t weather);

// ---- hidden page "TRC_Unknowns/Rooms" ----

// The thirteen lines of a room: label and field as a signed number.
std::vector<std::string> TrcRoomLines(const troom& room);
// The field of `line` as the spin edit shows it; nothing for no such line.
std::optional<int32_t> TrcRoomLineValue(const Ttrlevel& level, int room, int line);
// "<<EDIT>>": field of `line` = `value`; the lines are refilled.
Change SetTrcRoomField(Session& session, int room, int line, int32_t value);

// ---- undo and redo ----
Change UndoEdit(Session& session);
Change RedoEdit(Session& session);

}  // namespace ruvik
