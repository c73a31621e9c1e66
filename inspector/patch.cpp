/*
 * Applies a JSON patch to an open session, all or nothing, by turning each array entry into calls
 * of the edit commands. ApplyPatch looks up each entry's "op" in a fixed table and passes the
 * handler an Entry, which binds the session, the entry's JSON and an edit counter shared by the
 * whole patch. Each handler checks field names with Allow, reads typed values through Int,
 * Required, Bool, Number and String, and then runs edit commands through Run. Any EntryError makes
 * ApplyPatch call UndoEdit once per counted edit, then report the entry's index and the reason.
 */
#include "inspector/patch.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "inspector/edits.h"
#include "inspector/exact_edits.h"
#include "inspector/texts.h"

namespace ruvik {

namespace {

using Json = nlohmann::json;

// The reason an entry is refused; ApplyPatch adds which entry it is.
struct EntryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fields that `items --json` prints but an edit does not change: accepted
// (so that such an entry is an edit) and only type-checked.
const std::set<std::string> kItemReadOnly = {"name", "kind"};

// Holds the current entry for the handlers. edits_ is ApplyPatch's counter, so a refusal rolls
// back earlier entries' edits together with edits this entry already made.
class Entry {
 public:
  Entry(Session& s, const Json& j, int& edits) : s_(s), j_(j), edits_(edits) {}

  // Refuses keys outside `allowed` (and "op").
  void Allow(std::initializer_list<const char*> allowed) const {
    std::set<std::string> ok(allowed.begin(), allowed.end());
    ok.insert("op");
    for (const auto& [key, value] : j_.items()) {
      if (ok.count(key) == 0) {
        std::string list;
        // The message lists only the allowed names. "op" is accepted without being listed, since
        // every entry carries it.
        for (const auto& k : allowed) list += std::string(list.empty() ? "" : ", ") + k;
        throw EntryError("unknown field \"" + key + "\" (this op takes " + list + ")");
      }
    }
  }

  bool Has(const char* key) const { return j_.contains(key); }

  // Returns nullopt when the key is absent, so callers can tell a value that was not given from
  // any value.
  std::optional<int64_t> Int(const char* key, int64_t min, int64_t max) const {
    if (!j_.contains(key)) return std::nullopt;
    const Json& v = j_[key];
    int64_t n = 0;
    if (v.is_number_integer()) {
      n = v.get<int64_t>();
      // An unsigned value above max becomes max + 1 so the range check refuses it. get<int64_t>
      // alone could turn a value beyond the int64 range into a negative number that passes.
      if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(max)) n = max + 1;
    } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
               v.get<double>() == std::floor(v.get<double>()) && std::abs(v.get<double>()) < 1e15) {
      // Accepts a float only when it is integral and below 1e15 in size: 7.0 reads as 7, while
      // 7.5, NaN and 1e20 are refused as not whole numbers.
      n = static_cast<int64_t>(v.get<double>());
    } else {
      throw EntryError(std::string(key) + ": expected a whole number, got " + v.dump());
    }
    if (n < min || n > max) {
      throw EntryError(std::string(key) + ": " + v.dump() + " is out of range (" +
                       std::to_string(min) + " to " + std::to_string(max) + ")");
    }
    return n;
  }
  int64_t Required(const char* key, int64_t min, int64_t max) const {
    if (!j_.contains(key)) throw EntryError(std::string("missing field \"") + key + "\"");
    // Int cannot return nullopt here, because the key was just found present.
    return *Int(key, min, max);
  }
  std::optional<bool> Bool(const char* key) const {
    if (!j_.contains(key)) return std::nullopt;
    // Only JSON true and false pass: 0, 1 and "true" are refused.
    if (!j_[key].is_boolean()) {
      throw EntryError(std::string(key) + ": expected true or false, got " + j_[key].dump());
    }
    return j_[key].get<bool>();
  }
  std::optional<double> Number(const char* key) const {
    if (!j_.contains(key)) return std::nullopt;
    if (!j_[key].is_number() || !std::isfinite(j_[key].get<double>())) {
      throw EntryError(std::string(key) + ": expected a number, got " + j_[key].dump());
    }
    return j_[key].get<double>();
  }
  // Checks the type only. The value is never read, and an absent key is fine.
  void String(const char* key) const {
    if (j_.contains(key) && !j_[key].is_string()) {
      throw EntryError(std::string(key) + ": expected a text, got " + j_[key].dump());
    }
  }

  // Runs one edit command: a refusal ends the patch with its reason.
  void Run(const Change& c, const std::string& what) {
    // A refused change throws and ends the patch. An empty message falls back to naming `what`.
    if (!c.applied) {
      throw EntryError(c.message.empty() ? what + " could not be changed" : c.message);
    }
    // Changes that applied but left the level as it was are not counted, so the rollback calls
    // UndoEdit only for changes that modified something.
    if (c.modified) ++edits_;
  }

  Session& s_;
  const Json& j_;
  int& edits_;
};

int ItemIndex(const Entry& e) {
  const int count = CombinedItemCount(e.s_.level);
  // Bounding the value to int32 keeps the cast below in range. With an empty item list every index
  // is refused.
  const int64_t i = e.Required("index", 0, std::numeric_limits<int32_t>::max());
  if (i >= count) {
    throw EntryError("item " + std::to_string(i) + " does not exist (the item list holds " +
                     std::to_string(count) + " entries)");
  }
  return static_cast<int>(i);
}

int RoomIndex(const Entry& e) {
  const int count = e.s_.level.numRooms;
  const int64_t r = e.Required("room", 0, std::numeric_limits<int32_t>::max());
  if (r >= count) {
    throw EntryError("room " + std::to_string(r) + " does not exist (the level has " +
                     std::to_string(count) + " rooms)");
  }
  return static_cast<int>(r);
}

// A new angle from "angle" (file units) and "degrees": each counts only when
// it differs from the current angle; two new angles must agree.
std::optional<uint16_t> NewAngle(const Entry& e, uint16_t current) {
  std::optional<uint16_t> target;
  // A given value equal to the current angle is ignored. With current angle 100, "angle": 100 adds
  // nothing, and a "degrees" naming a different angle decides alone.
  if (auto units = e.Int("angle", 0, 65535); units && *units != current) {
    target = static_cast<uint16_t>(*units);
  }
  if (auto degrees = e.Number("degrees")) {
    const uint16_t units = AngleFromDegrees(*degrees);
    if (units != current) {
      // Both fields naming the same new angle is fine. Naming two different new angles is refused.
      if (target && *target != units) {
        throw EntryError("angle and degrees name different angles");
      }
      target = units;
    }
  }
  return target;
}

void SetItem(Entry& e) {
  e.Allow({"index", "ai", "objectId", "room", "x", "y", "z", "angle", "degrees", "ocb", "intensity",
           "intensity2", "flags", "activationMask", "invisible", "oneShot", "clearBody", "name",
           "kind"});
  Session& s = e.s_;
  const int i = ItemIndex(e);
  const ItemValues cur = ReadItem(s.level, i);
  const std::string what = "item " + std::to_string(i);
  // These two keys are only type-checked and never written.
  for (const char* key : {"name", "kind"}) e.String(key);
  // "ai" cannot convert an entry; it must agree with what the entry already is.
  if (auto ai = e.Bool("ai"); ai && *ai != cur.aiObject) {
    throw EntryError(what + (cur.aiObject ? " is an AI object" : " is not an AI object"));
  }
  // Check every value before changing anything of this entry.
  // The id and the room are checked where they change: an entry as listed
  // may hold values a damaged level has.
  const auto objectId = e.Int("objectId", INT32_MIN, INT32_MAX);
  if (objectId && *objectId != cur.objectId && (*objectId < 0 || *objectId > 32767)) {
    throw EntryError("objectId: " + std::to_string(*objectId) + " is out of range (0 to 32767)");
  }
  const auto room = e.Int("room", INT32_MIN, INT32_MAX);
  if (room && *room != cur.room && (*room < 0 || *room >= s.level.numRooms)) {
    throw EntryError("room: " + std::to_string(*room) + " is out of range (0 to " +
                     std::to_string(s.level.numRooms - 1) + ")");
  }
  const auto x = e.Int("x", INT32_MIN, INT32_MAX);
  const auto y = e.Int("y", INT32_MIN, INT32_MAX);
  const auto z = e.Int("z", INT32_MIN, INT32_MAX);
  const auto angle = NewAngle(e, cur.angle);
  const auto ocb = e.Int("ocb", INT16_MIN, INT16_MAX);
  const auto intensity = e.Int("intensity", 0, 65535);
  const auto intensity2 = e.Int("intensity2", 0, 65535);
  // Refuses an ocb or intensity key the game does not hold for this entry, even when its value is
  // unchanged.
  const auto missing = [&](const char* key, ItemField field) {
    if (!e.Has(key)) return;
    const std::string why = ItemFieldMissing(s.level, i, field);
    if (!why.empty()) throw EntryError(std::string(key) + ": " + why);
  };
  missing("ocb", ItemField::kOcb);
  missing("intensity", ItemField::kIntensity1);
  missing("intensity2", ItemField::kIntensity2);
  // The flags word, from "flags" and the named bits, each where it differs.
  uint16_t flags = cur.flags;
  const auto newFlags = e.Int("flags", 0, 65535);
  // The word is built in order: "flags" first, then activationMask shifted to bit 9 (mask 3 gives
  // 3 << 9 = 1536), then the named bits. Each step applies only where it differs from the current
  // value.
  if (newFlags && *newFlags != cur.flags) flags = static_cast<uint16_t>(*newFlags);
  if (auto mask = e.Int("activationMask", 0, 31); mask && *mask != cur.activationMask) {
    flags = static_cast<uint16_t>((flags & ~kItemActivationMask) | (*mask << 9));
  }
  const std::pair<const char*, uint16_t> bits[] = {
      {"invisible", kItemInvisible}, {"oneShot", kItemOneShot}, {"clearBody", kItemClearBody}};
  for (const auto& [key, bit] : bits) {
    if (auto on = e.Bool(key); on && *on != ((cur.flags & bit) != 0)) {
      flags = static_cast<uint16_t>(*on ? flags | bit : flags & ~bit);
    }
  }
  // A changed "flags" must equal the final word. For example, on an invisible item, a new "flags"
  // that keeps kItemInvisible together with "invisible": false is refused rather than one silently
  // winning.
  if (newFlags && *newFlags != cur.flags && flags != *newFlags) {
    throw EntryError("flags and the named flag bits disagree");
  }
  // The low byte is frozen. Any route that alters it, including a raw "flags", is refused, and the
  // message shows the current low byte.
  if ((flags & 0x00FF) != (cur.flags & 0x00FF)) {
    throw EntryError("flags: only bits 8 to 15 can be changed (the low byte is " +
                     std::to_string(cur.flags & 0xFF) + ")");
  }

  // All checks are done. From here each Run may change the level, and a later refusal in this
  // entry is undone with the rest through the shared counter.
  if (objectId && *objectId != cur.objectId) {
    if (cur.aiObject) throw EntryError("objectId: an AI object's id cannot be changed");
    e.Run(ChangeItemId(s, i, static_cast<int32_t>(*objectId)), what);
  }
  if (room && *room != cur.room) {
    if (cur.aiObject) throw EntryError("room: an AI object's room cannot be changed");
    e.Run(ChangeItemRoom(s, i, static_cast<int32_t>(*room)), what);
  }
  const std::pair<const std::optional<int64_t>*, Axis> axes[] = {
      {&x, Axis::kX}, {&y, Axis::kY}, {&z, Axis::kZ}};
  for (const auto& [value, axis] : axes) {
    // Positions are sent whenever given, even if equal; Run counts them only when they modified
    // the level.
    if (*value) e.Run(SetItemPosition(s, i, axis, static_cast<int32_t>(**value)), what);
  }
  if (angle) e.Run(SetItemAngle(s, i, *angle), what);
  if (ocb) e.Run(SetItemOcb(s, i, static_cast<int16_t>(*ocb)), what);
  if (intensity) e.Run(SetItemIntensity(s, i, 1, static_cast<uint16_t>(*intensity)), what);
  if (intensity2) e.Run(SetItemIntensity(s, i, 2, static_cast<uint16_t>(*intensity2)), what);
  // Writes the whole composed word in one command.
  if (flags != cur.flags) e.Run(SetItemFlags(s, i, flags), what);
}

std::pair<int, int> StaticIndex(const Entry& e) {
  const int r = RoomIndex(e);
  const int count = e.s_.level.rooms[r].numStatics;
  const int64_t k = e.Required("index", 0, std::numeric_limits<int32_t>::max());
  if (k >= count) {
    throw EntryError("room " + std::to_string(r) + " has no static " + std::to_string(k) +
                     " (it holds " + std::to_string(count) + ")");
  }
  return {r, static_cast<int>(k)};
}

void SetStatic(Entry& e) {
  e.Allow(
      {"room", "index", "objectId", "x", "y", "z", "angle", "degrees", "intensity", "intensity2"});
  Session& s = e.s_;
  const auto [r, k] = StaticIndex(e);
  const StaticValues cur = ReadStatic(s.level, r, k);
  const std::string what = "room " + std::to_string(r) + " static " + std::to_string(k);
  // Static ids take the unsigned 16-bit range and, unlike item ids, are range-checked even when
  // unchanged.
  const auto objectId = e.Int("objectId", 0, 65535);
  const auto x = e.Int("x", INT32_MIN, INT32_MAX);
  const auto y = e.Int("y", INT32_MIN, INT32_MAX);
  const auto z = e.Int("z", INT32_MIN, INT32_MAX);
  const auto angle = NewAngle(e, cur.angle);
  const auto intensity = e.Int("intensity", 0, 65535);
  const auto intensity2 = e.Int("intensity2", 0, 65535);
  // Whether intensity2 exists is asked of the level, not of this static.
  if (e.Has("intensity2")) {
    const std::string why = StaticFieldMissing(s.level, StaticField::kIntensity2);
    if (!why.empty()) throw EntryError("intensity2: " + why);
  }
  if (objectId && *objectId != cur.objectId) {
    e.Run(ChangeStaticId(s, r, k, static_cast<int32_t>(*objectId)), what);
  }
  const std::pair<const std::optional<int64_t>*, Axis> axes[] = {
      {&x, Axis::kX}, {&y, Axis::kY}, {&z, Axis::kZ}};
  for (const auto& [value, axis] : axes) {
    if (*value) e.Run(SetStaticPosition(s, r, k, axis, static_cast<int32_t>(**value)), what);
  }
  if (angle) e.Run(SetStaticAngle(s, r, k, *angle), what);
  if (intensity) e.Run(SetStaticIntensity(s, r, k, 1, static_cast<uint16_t>(*intensity)), what);
  if (intensity2) {
    e.Run(SetStaticIntensity(s, r, k, 2, static_cast<uint16_t>(*intensity2)), what);
  }
}

void Duplicate(Entry& e) {
  e.Allow({"index"});
  const int i = ItemIndex(e);
  // Indices from PlacedItemCount upward are AI objects in the combined index.
  if (i >= PlacedItemCount(e.s_.level)) throw EntryError("an AI object cannot be duplicated");
  e.Run(DuplicateItem(e.s_, i), "item " + std::to_string(i));
}

void DuplicateStaticEntry(Entry& e) {
  e.Allow({"room", "index"});
  const auto [r, k] = StaticIndex(e);
  e.Run(DuplicateStatic(e.s_, r, k), "room " + std::to_string(r) + " static " + std::to_string(k));
}

void Delete(Entry& e) {
  e.Allow({"index"});
  const int i = ItemIndex(e);
  e.Run(DeleteItem(e.s_, i), "item " + std::to_string(i));
}

void RoomFlags(Entry& e) {
  e.Allow({"room", "water", "sky", "outdoor", "quicksand"});
  const int r = RoomIndex(e);
  const std::pair<const char*, uint8_t> bits[] = {{"water", kRoomFlagWater},
                                                  {"sky", kRoomFlagSky},
                                                  {"outdoor", kRoomFlagOutdoor},
                                                  {"quicksand", kRoomFlagQuicksand}};
  std::vector<std::pair<uint8_t, bool>> changes;
  for (const auto& [key, bit] : bits) {
    // Only flags that are named are collected; omitted flags stay as they are.
    if (auto on = e.Bool(key)) changes.emplace_back(bit, *on);
  }
  if (changes.empty()) throw EntryError("names no flag (water, sky, outdoor, quicksand)");
  for (const auto& [bit, on] : changes) {
    // Each flag is read afresh and written only when it differs, so restating a room's current
    // flags adds no edit.
    if (((e.s_.level.rooms[r].flags & bit) != 0) != on) {
      e.Run(SetRoomFlag(e.s_, r, bit, on), "room " + std::to_string(r));
    }
  }
}

void WeatherEntry(Entry& e) {
  e.Allow({"weather"});
  if (!e.Has("weather")) throw EntryError("missing field \"weather\"");
  const Json& v = e.j_["weather"];
  int64_t weather = -1;
  // Accepts a name or a number from 0 to 2; "raining" and 1 mean the same.
  if (v.is_string()) {
    const std::map<std::string, int> names = {{"normal", 0}, {"raining", 1}, {"snowing", 2}};
    const auto it = names.find(v.get<std::string>());
    if (it == names.end()) {
      throw EntryError("weather: " + v.dump() + " is not normal, raining or snowing");
    }
    weather = it->second;
  } else {
    weather = *e.Int("weather", 0, 2);
  }
  // Checked after the value, so a bad value is reported first. A level this check refuses fails
  // even with an unchanged weather.
  const std::string why = WeatherMissing(e.s_.level);
  if (!why.empty()) throw EntryError(why);
  if (Weather(e.s_.level) != weather) {
    e.Run(SetWeather(e.s_, static_cast<uint16_t>(weather)), "the weather");
  }
}

}  // namespace

PatchResult ApplyPatch(Session& s, const Json& patch) {
  PatchResult result;
  if (!patch.is_array()) {
    result.error = "a patch is a JSON array of edit objects";
    return result;
  }
  if (!s.IsOpen()) {
    result.error = "no level is open";
    return result;
  }
  // Built once. Each handler refuses its entry by throwing EntryError.
  static const std::map<std::string, std::function<void(Entry&)>> kOps = {
      {"set", SetItem},         {"set-static", SetStatic},
      {"duplicate", Duplicate}, {"duplicate-static", DuplicateStaticEntry},
      {"delete", Delete},       {"room-flags", RoomFlags},
      {"weather", WeatherEntry}};
  int edits = 0;
  for (size_t n = 0; n < patch.size(); ++n) {
    const Json& j = patch[n];
    std::string op;
    try {
      if (!j.is_object()) throw EntryError("an edit is a JSON object, got " + j.dump());
      if (!j.contains("op") || !j["op"].is_string()) throw EntryError("missing \"op\"");
      const std::string name = j["op"].get<std::string>();
      const auto it = kOps.find(name);
      if (it == kOps.end()) {
        throw EntryError("unknown op \"" + name +
                         "\" (set, set-static, duplicate, duplicate-static, delete, room-flags, "
                         "weather)");
      }
      // Set only after the lookup, so the message names the op only when it is known, as in
      // "patch[2] (set): ...".
      op = name;
      Entry entry(s, j, edits);
      it->second(entry);
    } catch (const EntryError& e) {
      // All or nothing: every edit of the patch is undone.
      for (; edits > 0; --edits) UndoEdit(s);
      // The index counts from 0. On success result.entry keeps its default.
      result.entry = static_cast<int>(n);
      result.error = "patch[" + std::to_string(n) + "]" + (op.empty() ? "" : " (" + op + ")") +
                     ": " + e.what();
      return result;
    }
  }
  result.ok = true;
  result.edits = edits;
  return result;
}

PatchResult ApplyPatchText(Session& s, const std::string& text) {
  Json patch;
  try {
    // A parse failure leaves entry at -1, since no single entry is at fault.
    patch = Json::parse(text);
  } catch (const Json::parse_error& e) {
    PatchResult result;
    result.error = std::string("not valid JSON: ") + e.what();
    return result;
  }
  return ApplyPatch(s, patch);
}

}  // namespace ruvik
