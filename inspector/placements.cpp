/*
 * Flattens combined-index entries and static meshes into flat records and turns them into ordered
 * JSON for the scripting commands. The readers take raw values from ReadItem and ReadStatic, fill
 * an optional field only where the level holds it, and add the catalog name and kind for items.
 * ToJson writes the keys in a fixed order, under the same names the patch handlers accept.
 */
#include "inspector/placements.h"

#include "inspector/exact_edits.h"

namespace ruvik {

bool ReadItemFields(const Session& s, int i, ItemFields& out) {
  const ItemValues v = ReadItem(s.level, i);
  if (!v.valid) return false;
  ItemFields f;
  f.index = i;
  f.ai = v.aiObject;
  f.objectId = v.objectId;
  f.room = v.room;
  f.x = v.x, f.y = v.y, f.z = v.z;
  f.angle = v.angle;
  // A field is held when ItemFieldMissing gives no reason. Otherwise the optional stays empty and
  // ToJson omits its key.
  const auto held = [&](ItemField field) { return ItemFieldMissing(s.level, i, field).empty(); };
  if (held(ItemField::kOcb)) f.ocb = v.ocb;
  if (held(ItemField::kIntensity1)) f.intensity = v.intensity1;
  if (held(ItemField::kIntensity2)) f.intensity2 = v.intensity2;
  f.flags = v.flags;
  f.activationMask = v.activationMask;
  f.name = CatalogName(s.catalog, f.objectId);
  f.kind = CatalogKind(s.catalog, f.objectId);
  // out is written only on success; on failure it keeps what the caller passed.
  out = std::move(f);
  return true;
}

std::vector<ItemFields> AllItemFields(const Session& s) {
  std::vector<ItemFields> all(CombinedItemCount(s.level));
  // Return values are ignored, so an entry that fails to read stays default-constructed in the
  // vector.
  for (size_t i = 0; i < all.size(); ++i) ReadItemFields(s, static_cast<int>(i), all[i]);
  return all;
}

bool ReadStaticFields(const Ttrlevel& l, int r, int k, StaticFields& out) {
  const StaticValues v = ReadStatic(l, r, k);
  if (!v.valid) return false;
  StaticFields f;
  f.room = r;
  f.index = k;
  f.objectId = v.objectId;
  f.x = v.x, f.y = v.y, f.z = v.z;
  f.angle = v.angle;
  f.intensity = v.intensity1;
  if (StaticFieldMissing(l, StaticField::kIntensity2).empty()) f.intensity2 = v.intensity2;
  out = f;
  return true;
}

std::vector<StaticFields> AllStaticFields(const Ttrlevel& l) {
  std::vector<StaticFields> all;
  // Stops at both the declared room count and the vector's size. Unreadable statics are skipped,
  // so a position in the result need not equal an index.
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
  j["ai"] = f.ai;
  j["objectId"] = f.objectId;
  j["room"] = f.room;
  j["x"] = f.x;
  j["y"] = f.y;
  j["z"] = f.z;
  j["angle"] = f.angle;
  // Writes both angle forms. A patch counts either one only when it differs from the current
  // angle.
  j["degrees"] = AngleDegrees(f.angle);
  if (f.ocb) j["ocb"] = *f.ocb;
  if (f.intensity) j["intensity"] = *f.intensity;
  if (f.intensity2) j["intensity2"] = *f.intensity2;
  j["flags"] = f.flags;
  j["activationMask"] = f.activationMask;
  j["invisible"] = (f.flags & kItemInvisible) != 0;
  j["oneShot"] = (f.flags & kItemOneShot) != 0;
  j["clearBody"] = (f.flags & kItemClearBody) != 0;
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
