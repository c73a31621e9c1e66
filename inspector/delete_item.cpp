// Deleting an entry of the combined item index, with the floor data words
// that name items renumbered.
#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "inspector/exact_edits.h"
#include "inspector/floordata.h"

namespace ruvik {

// Walks the floor data lists from word 1 and records each trigger's item word and each Item or
// Look-at-item command, with its word index, the start of its list, the trigger type and the item
// it names. A truncated list stops the walk and returns what was found so far.
std::vector<ItemWordReference> FindItemReferences(const Ttrlevel& l) {
  // The walk of DecodeFloorData, keeping the place of every word that names
  // an item.
  std::vector<ItemWordReference> refs;
  const std::vector<uint16_t>& w = l.floorData;
  const size_t n = Held(l.numFloorData, w);
  // Word 0 is not read; FirstSectors treats a sector index of 0 as no floor data.
  size_t j = 1;
  while (j < n) {
    const size_t listStart = j;
    for (;;) {
      if (j >= n) return refs;
      const uint16_t word = w[j];
      // The low five bits are the function, bit 15 ends the list, and bits 8 to 14 are the trigger
      // type.
      const uint16_t code = word & 0x1F;
      const bool last = word & 0x8000;
      const int type = (word >> 8) & 0x7F;
      // These functions take one word; the others take a second word, and a function whose second
      // word is missing ends the walk.
      if (code == kFdDeath || code == kFdClimb || code == kFdMonkey || code == kFdMinecartLeft ||
          code == kFdMinecartRight) {
        j += 1;
      } else if (j + 1 < n) {
        j += 2;
      } else {
        return refs;
      }
      if (code == kFdTrigger) {
        // Types 2 to 4 are followed by a word that is itself the item number, kept whole.
        if (type >= 2 && type <= 4) {
          if (j >= n) return refs;
          refs.push_back(
              {ItemWordReference::kTriggerItem, uint32_t(j), uint32_t(listStart), type, w[j]});
          j += 1;
        }
        bool more = true;
        while (more) {
          if (j >= n) return refs;
          const uint16_t c = w[j];
          const int command = (c & 0x3C00) >> 10;
          if (command == kCmdItem || command == kCmdLookAtItem) {
            refs.push_back(
                {command == kCmdItem ? ItemWordReference::kItemCommand : ItemWordReference::kLookAtCommand,
                 uint32_t(j), uint32_t(listStart), type, c & 0x3FF});
          }
          j += 1;
          more = !(c & 0x8000);
          // A camera command has one more word, and that word's bit 15 then decides whether the
          // action list goes on.
          if (((c >> 10) & 0x1F) == kCmdCamera) {
            if (j >= n) return refs;
            more = !(w[j] & 0x8000);
            j += 1;
          }
          if (j >= n) more = false;
        }
      }
      // A word with bit 15 set ends this list; the outer loop starts the next list at j.
      if (last) break;
    }
  }
  return refs;
}

namespace {

// The first sector (room, column, row) of every floor data index in use.
std::map<uint32_t, std::tuple<int, int, int>> FirstSectors(const Ttrlevel& l) {
  std::map<uint32_t, std::tuple<int, int, int>> first;
  for (int r = 0; r < l.numRooms && size_t(r) < l.rooms.size(); ++r) {
    const troom& room = l.rooms[r];
    if (room.numZSectors == 0) continue;
    const size_t sectors =
        std::min(room.sectors.size(), size_t(room.numXSectors) * room.numZSectors);
    for (size_t k = 0; k < sectors; ++k) {
      const uint16_t index = room.sectors[k].floorDataIndex;
      if (index == 0) continue;
      // try_emplace keeps the first sector in room order and then sector order. Sectors run in
      // columns of numZSectors: with 4 rows, k = 9 gives column 3, row 2, both counted from 1.
      first.try_emplace(index, r, int(k / room.numZSectors) + 1, int(k % room.numZSectors) + 1);
    }
  }
  return first;
}

std::string What(const ItemWordReference& ref) {
  switch (ref.kind) {
    case ItemWordReference::kTriggerItem:
      return std::string("the trigger item of a ") + TriggerTypeName(ref.triggerType) + " trigger";
    case ItemWordReference::kLookAtCommand:
      return std::string("a Look-at-item command of a ") + TriggerTypeName(ref.triggerType) +
             " trigger";
    default:
      return std::string("an Item command of a ") + TriggerTypeName(ref.triggerType) + " trigger";
  }
}

// The most reference lines put into the refusal message; the rest are only counted.
constexpr size_t kMaxListed = 12;

}  // namespace

// Lists where each reference to placed item `item` sits, locating a list by the first sector whose
// floor data index is the list's start word.
std::vector<std::string> DescribeItemReferences(const Ttrlevel& l, int item) {
  std::vector<std::string> lines;
  const auto first = FirstSectors(l);
  for (const ItemWordReference& ref : FindItemReferences(l)) {
    if (ref.item != item) continue;
    std::string where;
    if (auto it = first.find(ref.listStart); it != first.end()) {
      const auto& [r, c, row] = it->second;
      where = "Room " + std::to_string(r) + ", column " + std::to_string(c) + ", row " +
              std::to_string(row);
    } else {
      where = "Floor data word " + std::to_string(ref.word) + " (no sector uses it)";
    }
    lines.push_back(where + ": " + What(ref));
  }
  return lines;
}

// The combined index holds the placed items first, then the AI objects. Every entry after i moves
// down by one, and the edit keeps the count and each moved entry before and after the move, so
// undo can restore them.
Change DeleteItem(Session& s, int i) {
  if (!s.IsOpen() || i < 0 || i >= CombinedItemCount(s.level)) return {};
  Ttrlevel& l = s.level;
  const int placed = PlacedItemCount(l);
  const uint32_t refresh = kRefreshItemList | kRefreshItemInfo | kRefreshScene;
  Edit e;
  e.name = "Delete Item";
  e.page = EditPage::kItems;
  e.item = i;

  if (i >= placed) {  // an AI object: nothing names it
    const int j = i - placed;
    const int count = static_cast<int>(Held(l.numAiObjects, l.aiObjects));
    e.room = l.aiObjects[j].room;
    e.refresh = refresh;
    e.before.push_back(AiObjectCountSlot{count});
    // Captured before the shift, from j to the old end.
    for (int k = j; k < count; ++k) e.before.push_back(*CaptureAiObject(l, k));
    for (int k = j; k + 1 < count; ++k) l.aiObjects[k] = l.aiObjects[k + 1];
    l.SetAiObjectCount(count - 1);
    for (int k = j; k < count - 1; ++k) e.after.push_back(*CaptureAiObject(l, k));
    e.after.push_back(AiObjectCountSlot{count - 1});
  } else {
    // Found before anything moves, so the word indices still match the floor data.
    const std::vector<ItemWordReference> refs = FindItemReferences(l);
    std::vector<std::string> named = DescribeItemReferences(l, i);
    // An item still named by a trigger is refused, because after the shift those words would name
    // whichever item moved into index i.
    if (!named.empty()) {
      Change c;
      c.page = EditPage::kItems;
      c.item = i;
      c.message = "Item " + std::to_string(i) + " was not deleted: it is named by " +
                  std::to_string(named.size()) + (named.size() == 1 ? " trigger" : " triggers") +
                  ".";
      for (size_t k = 0; k < named.size() && k < kMaxListed; ++k) c.message += "\n" + named[k];
      if (named.size() > kMaxListed)
        c.message += "\n... and " + std::to_string(named.size() - kMaxListed) + " more";
      return c;
    }
    e.room = l.items1[i].room;
    e.refresh = refresh | kRefreshFloorData;
    // Words naming a later item now name it by its new index.
    FloorWordsSlot wordsBefore, wordsAfter;
    for (const ItemWordReference& ref : refs) {
      if (ref.item <= i || ref.item >= placed) continue;  // beyond the items: names nothing
      const uint16_t old = l.floorData[ref.word];
      // A trigger item word is the number itself, so it drops by one. A command keeps its top six
      // bits and takes the new number in its low ten: 0x0C07 naming item 7, with i = 3, becomes
      // 0x0C06.
      const uint16_t renumbered =
          ref.kind == ItemWordReference::kTriggerItem
              ? static_cast<uint16_t>(old - 1)
              : static_cast<uint16_t>((old & ~0x3FF) | ((ref.item - 1) & 0x3FF));
      wordsBefore.indices.push_back(ref.word);
      wordsBefore.words.push_back(old);
      wordsAfter.indices.push_back(ref.word);
      wordsAfter.words.push_back(renumbered);
      l.floorData[ref.word] = renumbered;
    }
    e.before.push_back(ItemCountSlot{placed});
    for (int k = i; k < placed; ++k) e.before.push_back(*CaptureItem(l, k));
    e.before.push_back(std::move(wordsBefore));
    for (int k = i; k + 1 < placed; ++k) {
      l.items1[k] = l.items1[k + 1];
      l.items2[k] = l.items2[k + 1];
    }
    l.SetItemCount(placed - 1);
    for (int k = i; k < placed - 1; ++k) e.after.push_back(*CaptureItem(l, k));
    e.after.push_back(ItemCountSlot{placed - 1});
    e.after.push_back(std::move(wordsAfter));
    // Called after the words are written, so the session sees the renumbered floor data.
    s.FloorDataChanged();
  }
  s.RebuildItemLists();
  s.selectedItem = -1;
  Change c;
  c.applied = true;
  c.refresh = e.refresh;
  c.page = e.page;
  c.room = e.room;
  c.item = -1;
  c.name = e.name;
  c.modified = s.history.Record(std::move(e));
  return c;
}

}  // namespace ruvik
