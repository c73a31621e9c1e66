// Every field of a placed item, AI object or static mesh as one flat record,
// the way scripts read them (`items --json`, `statics --json`) and the way
// the diff and the patch format name them.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "inspector/session.h"

namespace ruvik {

// An angle in the file's units (65536 to a full turn) in degrees, 0 <= d < 360.
double AngleDegrees(uint32_t angle);
// Degrees to the file's 16-bit angle, rounded to the nearest unit, wrapping.
uint16_t DegreesToAngle(double degrees);

// The item flag bits the window shows as buttons: "1" to "5" are the
// activation mask (bits 9 to 13), "I" and "C" the bits 8 and 15.
constexpr uint16_t kItemMaskShift = 9;
constexpr uint16_t kItemMaskBits = 0x3E00;

// One entry of the combined item index (items, then the AI objects of the
// fourth and fifth games). Fields the game does not hold are empty.
struct ItemFields {
  int index = 0;
  bool ai = false;
  int objectId = 0;
  int room = 0;
  int32_t x = 0, y = 0, z = 0;
  int64_t angle = 0;              // as the file holds it (16 bits for items)
  std::optional<int> ocb;         // fourth and fifth game
  std::optional<int> intensity;   // items: intensity (first word)
  std::optional<int> intensity2;  // second and third game items
  uint16_t flags = 0;             // the flags word as stored
  int activationMask = 0;         // 0..31, the buttons "1" to "5"
  std::string name, kind;         // from the catalog ("" kind: none)
};

// False when the combined index holds no such entry.
bool ReadItemFields(const Session& session, int index, ItemFields& out);
std::vector<ItemFields> AllItemFields(const Session& session);

// Static mesh `index` of `room`, in the form the level keeps (18-byte form
// for the first game, 20-byte form otherwise).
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
// by its name, "degrees" beside "angle", and no key for a field the game
// does not hold.
nlohmann::ordered_json ToJson(const ItemFields& item);
nlohmann::ordered_json ToJson(const StaticFields& s);

}  // namespace ruvik
