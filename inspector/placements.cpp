#include "inspector/placements.h"

#include <cmath>

namespace ruvik {

double AngleDegrees(uint32_t angle) { return (angle & 0xFFFFu) * 360.0 / 65536.0; }

uint16_t DegreesToAngle(double degrees) {
  const double turns = degrees / 360.0;
  const double units = std::round((turns - std::floor(turns)) * 65536.0);
  return static_cast<uint16_t>(static_cast<uint32_t>(units) & 0xFFFFu);
}

namespace {
int Word(const uint8_t (&bytes)[2]) { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }
}  // namespace

bool ReadItemFields(const Session& s, int i, ItemFields& out) {
  const Ttrlevel& l = s.level;
  if (i < 0 || i >= CombinedItemCount(l)) return false;
  ItemFields f;
  f.index = i;
  const int placed = PlacedItemCount(l);
  if (i < placed) {
    const Item1& a = l.items1[i];
    const Item2& b = l.items2[i];
    const bool tr1 = l.LevelVersion <= kTR1Addon;
    f.objectId = tr1 ? a.objectId : b.objectId;
    f.room = tr1 ? a.room : b.room;
    f.x = tr1 ? a.x : b.x;
    f.y = tr1 ? a.y : b.y;
    f.z = tr1 ? a.z : b.z;
    f.angle = tr1 ? (a.angle[0] | (a.angle[1] << 8)) : (b.angle[0] | (b.angle[1] << 8));
    f.flags = tr1 ? a.flags : b.flags;
    f.intensity = tr1 ? Word(a.intensity) : Word(b.intensity1);
    if (l.LevelVersion >= kTR4) {
      f.ocb = Word(b.intensity2);
    } else if (!tr1) {
      f.intensity2 = Word(b.intensity2);
    }
    f.activationMask = (f.flags & kItemMaskBits) >> kItemMaskShift;
  } else {
    const AiObject& a = l.aiObjects[i - placed];
    f.ai = true;
    f.objectId = a.objectId;
    f.room = a.room;
    f.x = a.x, f.y = a.y, f.z = a.z;
    f.angle = a.angle;
    f.ocb = a.ocb;
    f.flags = a.flags;
    // The window shows an AI object's mask from bits 1 to 5 of its flags.
    f.activationMask = (a.flags >> 1) & 0x1F;
  }
  f.name = CatalogName(s.catalog, f.objectId);
  f.kind = CatalogKind(s.catalog, f.objectId);
  out = std::move(f);
  return true;
}

std::vector<ItemFields> AllItemFields(const Session& s) {
  std::vector<ItemFields> all(CombinedItemCount(s.level));
  for (size_t i = 0; i < all.size(); ++i) ReadItemFields(s, static_cast<int>(i), all[i]);
  return all;
}

bool ReadStaticFields(const Ttrlevel& l, int r, int k, StaticFields& out) {
  if (r < 0 || r >= l.numRooms || size_t(r) >= l.rooms.size()) return false;
  const troom& room = l.rooms[r];
  if (k < 0 || k >= room.numStatics) return false;
  StaticFields f;
  f.room = r;
  f.index = k;
  if (l.LevelVersion <= kTR1Addon) {
    if (size_t(k) >= room.statics18.size()) return false;
    const RoomStatic18& s = room.statics18[k];
    f.objectId = s.objectId;
    f.x = s.x, f.y = s.y, f.z = s.z;
    f.angle = s.rotation;
    f.intensity = static_cast<int16_t>(s.intensity);
  } else {
    if (size_t(k) >= room.statics20.size()) return false;
    const RoomStatic20& s = room.statics20[k];
    f.objectId = s.objectId;
    f.x = s.x, f.y = s.y, f.z = s.z;
    f.angle = s.rotation;
    f.intensity = static_cast<int16_t>(s.intensity1);
    f.intensity2 = static_cast<int16_t>(s.intensity2);
  }
  out = f;
  return true;
}

std::vector<StaticFields> AllStaticFields(const Ttrlevel& l) {
  std::vector<StaticFields> all;
  for (int r = 0; r < l.numRooms && size_t(r) < l.rooms.size(); ++r) {
    for (int k = 0; k < l.rooms[r].numStatics; ++k) {
      StaticFields f;
      if (ReadStaticFields(l, r, k, f)) all.push_back(f);
    }
  }
  return all;
}

nlohmann::ordered_json ToJson(const ItemFields& f) {
  nlohmann::ordered_json j;
  j["index"] = f.index;
  if (f.ai) j["ai"] = true;
  j["objectId"] = f.objectId;
  j["room"] = f.room;
  j["x"] = f.x;
  j["y"] = f.y;
  j["z"] = f.z;
  j["angle"] = f.angle;
  j["degrees"] = AngleDegrees(static_cast<uint32_t>(f.angle));
  if (f.ocb) j["ocb"] = *f.ocb;
  if (f.intensity) j["intensity"] = *f.intensity;
  if (f.intensity2) j["intensity2"] = *f.intensity2;
  j["flags"] = f.flags;
  j["activationMask"] = f.activationMask;
  j["name"] = f.name;
  j["kind"] = f.kind;
  return j;
}

nlohmann::ordered_json ToJson(const StaticFields& f) {
  nlohmann::ordered_json j;
  j["room"] = f.room;
  j["index"] = f.index;
  j["objectId"] = f.objectId;
  j["x"] = f.x;
  j["y"] = f.y;
  j["z"] = f.z;
  j["angle"] = f.angle;
  j["degrees"] = AngleDegrees(f.angle);
  j["intensity"] = f.intensity;
  if (f.intensity2) j["intensity2"] = *f.intensity2;
  return j;
}

}  // namespace ruvik
