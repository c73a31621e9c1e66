// The edit history of the open level. Every edit is kept as the records it
// touched, as they were before and after, so that undo and redo put back
// exactly those bytes; the history also remembers where the level was last
// saved, so that the window knows whether it holds unsaved changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "level/trlevel.h"

namespace ruvik {

class Session;

// What the window refreshes after an edit, an undo or a redo.
enum Refresh : uint32_t {
  kRefreshNone = 0,
  kRefreshScene = 1u << 0,          // rebuild the 3D view
  kRefreshItemInfo = 1u << 1,       // the selected item's labels, boxes and buttons
  kRefreshItemList = 1u << 2,       // the item list (the session has rebuilt it)
  kRefreshRoomSelection = 1u << 3,  // run the room selection for `Session::selectedRoom`
  kRefreshStaticList = 1u << 4,     // the static mesh list of the selected room
  kRefreshStaticInfo = 1u << 5,     // the selected static's boxes
  kRefreshRoomFlags = 1u << 6,      // the four room flag check boxes
  kRefreshRoomInfo = 1u << 7,       // the "Room Info" text
  kRefreshWeather = 1u << 8,        // the weather radio buttons
  kRefreshTrcRoomLines = 1u << 9,   // the lines of the hidden room header page
  kRefreshOcbLabel = 1u << 10,      // the "OCB:" label, from `Change::label`
  kRefreshFloorData = 1u << 11,     // the floor data changed: the session has decoded it again;
                                    // the sector map and the "Floor Data" page follow
};

// The page an edit belongs to.
enum class EditPage { kNone, kRooms, kItems, kStaticMeshes, kTrcRooms };

// What an edit, an undo or a redo did.
struct Change {
  bool applied = false;   // the command ran on an existing target
  bool modified = false;  // and the level changed
  uint32_t refresh = kRefreshNone;
  EditPage page = EditPage::kNone;
  int room = -1;         // room touched, or selected by the command
  int item = -1;         // combined item index touched, or selected by the command
  int staticIndex = -1;  // static mesh of `room` touched
  std::string label;     // the new "OCB:" label (kRefreshOcbLabel)
  std::string message;   // a message for the user (a refused "Duplicate")
  std::string name;      // the edit's name ("Change ID"), for undo and redo
};

// Records of the level that an edit can touch, each with its place.
struct ItemSlot {  // both forms of one item
  int32_t index = 0;
  Item1 a{};
  Item2 b{};
};
struct AiObjectSlot {
  int32_t index = 0;
  AiObject record{};
};
struct ItemCountSlot {  // sizes both item forms; records beyond it are dropped
  int32_t count = 0;
};
struct AiObjectCountSlot {  // sizes the AI objects (fourth and fifth game)
  int32_t count = 0;
};
struct FloorWordsSlot {  // words of the floor data, each at its index
  std::vector<uint32_t> indices;
  std::vector<uint16_t> words;
};
struct StaticSlot {  // both forms of one static mesh of a room
  int32_t room = 0, index = 0;
  RoomStatic18 a{};
  RoomStatic20 b{};
};
struct StaticCountSlot {
  int32_t room = 0;
  uint16_t count = 0;
};
struct RoomFlagsSlot {
  int32_t room = 0;
  uint16_t flags = 0;
};
struct WeatherSlot {
  uint16_t word = 0;
};
struct TrcRoomFieldSlot {  // one line of the hidden room header page
  int32_t room = 0, line = 0;
  uint32_t value = 0;
};
using LevelSlot =
    std::variant<ItemSlot, AiObjectSlot, ItemCountSlot, StaticSlot, StaticCountSlot, RoomFlagsSlot,
                 WeatherSlot, TrcRoomFieldSlot, AiObjectCountSlot, FloorWordsSlot>;

bool operator==(const LevelSlot& a, const LevelSlot& b);

// Reading and writing one slot. Capture returns nothing for a record the
// level does not hold; Restore ignores a slot whose place does not exist.
std::optional<LevelSlot> CaptureItem(const Ttrlevel& level, int index);
std::optional<LevelSlot> CaptureAiObject(const Ttrlevel& level, int index);
std::optional<LevelSlot> CaptureStatic(const Ttrlevel& level, int room, int index);
std::optional<LevelSlot> CaptureRoomFlags(const Ttrlevel& level, int room);
std::optional<LevelSlot> CaptureTrcRoomField(const Ttrlevel& level, int room, int line);
LevelSlot CaptureWeather(const Ttrlevel& level);
void Restore(Ttrlevel& level, const LevelSlot& slot);

// The weather word: the second 16-bit word of the TRC header block.
uint16_t Weather(const Ttrlevel& level);

// The thirteen fields of a TRC room header shown on the hidden page, by line.
constexpr int kTrcRoomLines = 13;
// Lines outside 0..12 read 0 and write nothing.
uint32_t ReadTrcRoomField(const troom& room, int line);
void WriteTrcRoomField(troom& room, int line, uint32_t value);

// One recorded edit.
struct Edit {
  std::string name;
  uint32_t refresh = kRefreshNone;  // what undo and redo refresh
  EditPage page = EditPage::kNone;
  int room = -1, item = -1, staticIndex = -1;
  std::vector<LevelSlot> before, after;  // written in order by undo and by redo
};

class EditHistory {
 public:
  // Records an edit already made in the level. An edit whose records are the
  // same before and after is dropped. With `merge`, an edit that repeats the
  // last one (same name, same records) extends it instead, so a run of small
  // moves undoes in one step. Returns false when nothing was recorded.
  bool Record(Edit edit, bool merge = false);

  Change Undo(Session& session);
  Change Redo(Session& session);
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < edits_.size(); }
  // Name of the edit that Undo / Redo would act on, or "".
  std::string UndoName() const;
  std::string RedoName() const;
  size_t Size() const { return edits_.size(); }

  // True when the level differs from the one last opened or saved.
  bool IsModified() const { return saved_ != done_; }
  void MarkSaved() { saved_ = done_; }
  // A newly opened level: no edits and nothing unsaved.
  void Clear();

 private:
  Change Apply(Session& session, const Edit& edit, const std::vector<LevelSlot>& slots);
  std::vector<Edit> edits_;
  size_t done_ = 0;
  // Edits done at the last save; none when that point was undone and replaced.
  std::optional<size_t> saved_ = 0;
};

}  // namespace ruvik
