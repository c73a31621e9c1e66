// The inspector's texts for a room and an item, as lines and values that the
// window only shows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level/trlevel.h"

namespace ruvik {

// "Room Info" text of one room.
std::vector<std::string> ShowRoomInfo(const troom& room);

// What the "Items" page shows for one entry of the combined item index
// (items, then AI objects of TR4/TRC).
struct ItemInfo {
  bool valid = false;
  std::string label1, label2, label3, label4;  // "Room:", "Obj.ID:", "OCB:", "Flag :"
  int objectId = 0, ocb = 0, room = 0;
  int spin4 = 0, spin7 = 0, spin8 = 0;  // y / 256, x / 512, z / 512
  // Toggle buttons "1" to "5", "C", "I".
  std::array<bool, 7> buttons{};
};
ItemInfo ShowItemInfo(const Ttrlevel& level, int combinedIndex);

// Number of entries in the combined item index.
int CombinedItemCount(const Ttrlevel& level);
// Items at the front of the combined index: `numItems`, but never more than
// both item forms hold, so a count beyond the arrays reads nothing outside.
int PlacedItemCount(const Ttrlevel& level);
// Object id and room of a combined index entry; false when there is none.
bool CombinedItem(const Ttrlevel& level, int combinedIndex, int& objectId, int& room);

// Values of the static mesh page for static k of a room: object id, y / 256,
// x / 512, z / 512. False when there is no such static. `tr1Form` reads the
// 18-byte form the first game's levels hold.
struct StaticInfo {
  int objectId = 0, y = 0, x = 0, z = 0;
};
bool ShowStaticInfo(const troom& room, int k, StaticInfo& info, bool tr1Form = false);

}  // namespace ruvik
