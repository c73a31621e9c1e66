// Every field of a placed item, AI object or static mesh as one flat record,
// the way scripts read them (`items --json`, `statics --json`) and the way
// the diff and the patch format name them. Built on the readers of
// inspector/exact_edits.h.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "inspector/session.h"

namespace ruvik {

// One entry of the combined item index (items, then the AI objects of the
// fourth and fifth games). Fields the game does not hold for the entry are
// empty.
struct ItemFields {
  int index = 0;
  bool ai = false;
  int objectId = 0;
  int room = 0;
  int32_t x = 0, y = 0, z = 0;
  uint16_t angle = 0;             // file units, 65536 to a full turn
  std::optional<int> ocb;         // items of the fourth and fifth game, AI objects
  std::optional<int> intensity;   // items: the (first) intensity word
  std::optional<int> intensity2;  // second and third game items
  uint16_t flags = 0;             // the item flags word (kItem* bits of exact_edits.h)
  int activationMask = 0;         // 0..31, the buttons "1" to "5"
  std::string name, kind;         // from the catalog ("" kind: none)
};

// False when the combined index holds no such entry.
bool ReadItemFields(const Session& session, int index, ItemFields& out);
std::vector<ItemFields> AllItemFields(const Session& session);

// Static mesh `index` of `room`, in the form the level keeps.
struct StaticFields {
  int room = 0, index = 0;
  int objectId = 0;
  int32_t x = 0, y = 0, z = 0;
  uint16_t angle = 0;
  int intensity = 0;
  std::optional<int> intensity2;  // all but the first game
};
bool ReadStaticFields(const Ttrlevel& level, int room, int index, StaticFields& out);
std::vector<StaticFields> AllStaticFields(const Ttrlevel& level);

// The JSON objects of `items --json` and `statics --json`: every field above
// by its name, "degrees" beside "angle", the flag bits by name beside
// "flags", and no key for a field the game does not hold.
nlohmann::ordered_json ToJson(const ItemFields& item);
nlohmann::ordered_json ToJson(const StaticFields& s);

}  // namespace ruvik
