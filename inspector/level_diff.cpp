/*
 * Compares two loaded levels of one game by meaning and renders the result as JSON or as text
 * lines. A Differ holds both sessions and appends Difference records to its own `out`: Field adds
 * one only when two values differ, and Section reduces a whole record vector to a count and a
 * content hash. DiffLevels runs three Differs: rooms, sectors, statics and items on the calling
 * thread, textures on a second thread, and the remaining sections after the items. It then appends
 * their results in that order. PrepareForDiff must have filled each Session's catalog and decoded
 * floor data first, and ReadCatalogEarly can read that catalog while the levels are still loading.
 */
#include "inspector/level_diff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "inspector/placements.h"

namespace ruvik {

namespace {

using Json = nlohmann::ordered_json;

// Per-record listings stop here; a note says how many more there were.
constexpr int kMaxListed = 100;

// Zero-padded to 16 lowercase digits, so hashes line up and compare as text, e.g. 255 gives
// "00000000000000ff"; the 17th byte holds the terminator.
std::string Hex(uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Hashes the in-memory bytes of the first `count` elements. `count` is clamped to the vector's
// size, so a stated count of 10 over 4 held records hashes 4 * sizeof(T) bytes and reads nothing
// past the end.
template <typename T>
uint64_t HashOf(const std::vector<T>& v, size_t count) {
  count = std::min(count, v.size());
  return ContentHash(reinterpret_cast<const uint8_t*>(v.data()), count * sizeof(T));
}

// One comparison pass. Each method appends to `out` in call order, so separate Differs can run on
// separate threads without sharing a list.
struct Differ {
  Differ(const Session& x, const Session& y, const PageHashes* hx = nullptr,
         const PageHashes* hy = nullptr)
      : sa(x), sb(y), a(x.level), b(y.level), pagesA(hx), pagesB(hy) {}
  const Session& sa;
  const Session& sb;
  const Ttrlevel& a;
  const Ttrlevel& b;
  // Not owned; when set, the pointed-to hashes must stay alive until Textures has run.
  const PageHashes* pagesA;  // null: taken in Textures
  const PageHashes* pagesB;
  // Moved out whole by DiffLevels once every pass is done.
  LevelDiff out;

  // The returned reference lets the caller set index, room, column, row or name. It is valid only
  // until the next Add, because push_back may reallocate `differences`.
  Difference& Add(const char* section, const char* change, std::string field, Json va, Json vb) {
    Difference d;
    d.section = section;
    d.change = change;
    d.field = std::move(field);
    d.a = std::move(va);
    d.b = std::move(vb);
    out.differences.push_back(std::move(d));
    return out.differences.back();
  }

  // V needs == and a conversion to Json. An index or room of -1 means none, and DiffToJson then
  // leaves that key out.
  template <typename V>
  void Field(const char* section, const char* change, const char* field, const V& va, const V& vb,
             int index, int room = -1) {
    if (va == vb) return;
    Difference& d = Add(section, change, field, va, vb);
    d.index = index;
    d.room = room;
  }

  // A section compared by its record count and a hash of its records.
  template <typename T>
  void Section(const char* section, const char* field, const std::vector<T>& va, int64_t na,
               const std::vector<T>& vb, int64_t nb) {
    const size_t ca = Held(na, va), cb = Held(nb, vb);
    const uint64_t ha = HashOf(va, ca), hb = HashOf(vb, cb);
    // Equal count and hash give nothing. Otherwise a single record carries both counts and full
    // hashes, so one changed section is one difference however many of its records differ.
    if (ca == cb && ha == hb) return;
    Add(section, "changed", field, Json{{"count", ca}, {"hash", Hex(ha)}},
        Json{{"count", cb}, {"hash", Hex(hb)}});
  }
  // A byte buffer is a section whose record count is its length in bytes.
  void Bytes(const char* section, const char* field, const ruvik::Bytes& va,
             const ruvik::Bytes& vb) {
    Section(section, field, va, static_cast<int64_t>(va.size()), vb,
            static_cast<int64_t>(vb.size()));
  }

  void Level();
  void Rooms();
  void Room(int r);
  void Sectors(int r);
  void Items();
  void Textures();
  void Others();
};

// Weather is read only when both levels are kTRC; every other game adds nothing here.
void Differ::Level() {
  if (a.LevelVersion == kTRC && b.LevelVersion == kTRC) {
    Field("level", "changed", "weather", Weather(a), Weather(b), -1);
  }
}

// Rooms are matched by index. With 5 rooms in A and 3 in B, rooms 0 to 2 are compared field by
// field, and rooms 3 and 4 are reported removed with their index as the A value and null as B.
void Differ::Rooms() {
  const int na = a.numRooms, nb = b.numRooms;
  for (int r = 0; r < std::min(na, nb); ++r) Room(r);
  for (int r = nb; r < na; ++r) Add("rooms", "removed", "", r, nullptr).index = r;
  for (int r = na; r < nb; ++r) Add("rooms", "added", "", nullptr, r).index = r;
}

void Differ::Room(int r) {
  const troom& x = a.rooms[r];
  const troom& y = b.rooms[r];
  const char* kRooms = "rooms";
  Field(kRooms, "moved", "x", x.x, y.x, r);
  Field(kRooms, "moved", "z", x.z, y.z, r);
  Field(kRooms, "moved", "yTop", x.yTop, y.yTop, r);
  Field(kRooms, "moved", "yBottom", x.yBottom, y.yBottom, r);
  Field(kRooms, "geometry", "vertices", x.numVertices, y.numVertices, r);
  Field(kRooms, "geometry", "rectangles", x.numRectangles, y.numRectangles, r);
  Field(kRooms, "geometry", "triangles", x.numTriangles, y.numTriangles, r);
  Field(kRooms, "geometry", "sprites", x.numSprites, y.numSprites, r);
  // The geometry hash is compared only when all four counts agree; otherwise the count differences
  // above already report the change.
  if (x.numVertices == y.numVertices && x.numRectangles == y.numRectangles &&
      x.numTriangles == y.numTriangles && x.numSprites == y.numSprites) {
    Field(kRooms, "geometry", "geometryHash", Hex(RoomGeometryHash(x)), Hex(RoomGeometryHash(y)),
          r);
  }
  Field(kRooms, "changed", "flags", x.flags, y.flags, r);
  // Only A's version is tested: DiffLevels stops earlier when the games differ, so B is of the
  // same game.
  if (a.LevelVersion == kTR3 || a.LevelVersion == kTR4) {
    Field(kRooms, "water", "waterScheme", x.waterReverb[0], y.waterReverb[0], r);
    Field(kRooms, "changed", "reverb", x.waterReverb[1], y.waterReverb[1], r);
    Field(kRooms, "alternate", "alternateGroup", x.alternateGroup, y.alternateGroup, r);
  }
  Field(kRooms, "alternate", "alternateRoom", x.alternateRoom, y.alternateRoom, r);
  // The four ambient values form one Json array and so one difference, not four.
  const auto ambient = [](const troom& m) {
    return Json{m.ambient1[0], m.ambient1[1], m.ambient2, m.lightMode};
  };
  Field(kRooms, "lights", "ambient", ambient(x), ambient(y), r);
  Field(kRooms, "lights", "lights", x.numLights, y.numLights, r);
  // Light records have a different layout per game: 18-byte up to kTR1Addon, 24-byte up to kTR3,
  // 46-byte for kTR4, 88-byte after. Each level is hashed over its own vector, and only when the
  // counts agree.
  if (x.numLights == y.numLights) {
    uint64_t hx = 0, hy = 0;
    if (a.LevelVersion <= kTR1Addon) {
      hx = HashOf(x.lights18, x.numLights), hy = HashOf(y.lights18, y.numLights);
    } else if (a.LevelVersion <= kTR3) {
      hx = HashOf(x.lights24, x.numLights), hy = HashOf(y.lights24, y.numLights);
    } else if (a.LevelVersion == kTR4) {
      hx = HashOf(x.lights46, x.numLights), hy = HashOf(y.lights46, y.numLights);
    } else {
      hx = HashOf(x.lights88, x.numLights), hy = HashOf(y.lights88, y.numLights);
    }
    Field(kRooms, "lights", "lightsHash", Hex(hx), Hex(hy), r);
  }
  Field(kRooms, "portals", "portals", x.numPortals, y.numPortals, r);
  if (x.numPortals == y.numPortals) {
    Field(kRooms, "portals", "portalsHash", Hex(HashOf(x.portals, x.numPortals)),
          Hex(HashOf(y.portals, y.numPortals)), r);
  }
  // Dimensions as text, e.g. "4x6". Sectors are compared one by one only when both rooms have the
  // same grid, because a sector's position in the vector maps to a column and row through the Z
  // count.
  const std::string sx = std::to_string(x.numXSectors) + "x" + std::to_string(x.numZSectors);
  const std::string sy = std::to_string(y.numXSectors) + "x" + std::to_string(y.numZSectors);
  Field(kRooms, "geometry", "sectors", sx, sy, r);
  if (sx == sy) Sectors(r);

  // Statics, matched by their index in the room.
  const int ka = x.numStatics, kb = y.numStatics;
  // Statics are walked up to the larger count. A static read on only one side is reported as
  // removed or added with its fields, and one read on neither side is skipped.
  for (int k = 0; k < std::max(ka, kb); ++k) {
    StaticFields fa, fb;
    const bool ha = ReadStaticFields(a, r, k, fa), hb = ReadStaticFields(b, r, k, fb);
    if (ha != hb) {
      Difference& d = ha ? Add("statics", "removed", "", ToJson(fa), nullptr)
                         : Add("statics", "added", "", nullptr, ToJson(fb));
      d.room = r, d.index = k;
      continue;
    }
    if (!ha) continue;
    Field("statics", "id", "objectId", fa.objectId, fb.objectId, k, r);
    Field("statics", "moved", "x", fa.x, fb.x, k, r);
    Field("statics", "moved", "y", fa.y, fb.y, k, r);
    Field("statics", "moved", "z", fa.z, fb.z, k, r);
    Field("statics", "turned", "angle", fa.angle, fb.angle, k, r);
    Field("statics", "intensity", "intensity", fa.intensity, fb.intensity, k, r);
    // An absent intensity2 compares as 0, so absent and zero are not told apart.
    Field("statics", "intensity", "intensity2", fa.intensity2.value_or(0),
          fb.intensity2.value_or(0), k, r);
  }
}

// Structural equality of two decoded floor data lists.
bool SameEntry(const tfloordata_group& x, const tfloordata_group& y) {
  // Both the stated function count and the decoded list length must agree. Functions and their
  // commands are then compared in order, so the same functions in another order count as
  // different.
  if (x.functionCount != y.functionCount || x.functions.size() != y.functions.size()) return false;
  for (size_t f = 0; f < x.functions.size(); ++f) {
    const ttrigger_list& p = x.functions[f];
    const ttrigger_list& q = y.functions[f];
    if (p.code != q.code || p.subfunction != q.subfunction || p.operand != q.operand) return false;
    const tfdlist& s = p.trigger;
    const tfdlist& t = q.trigger;
    if (s.triggerType != t.triggerType || s.triggerItem != t.triggerItem ||
        s.commandCount != t.commandCount || s.commands.size() != t.commands.size()) {
      return false;
    }
    for (size_t c = 0; c < s.commands.size(); ++c) {
      const TriggerCommand& m = s.commands[c];
      const TriggerCommand& n = t.commands[c];
      if (m.code != n.code || m.operand != n.operand || m.extra != n.extra) return false;
    }
  }
  return true;
}

// Maps a sector's floor data index to its decoded entry. An index beyond the table, or an entry
// beyond the decoded list, gives the shared empty group, so two sectors without entries compare
// equal.
const tfloordata_group& EntryOf(const FloorData& fd, uint16_t floorIndex) {
  static const tfloordata_group kEmpty{};
  if (floorIndex >= fd.entryOfFloorIndex.size()) return kEmpty;
  const uint16_t e = fd.entryOfFloorIndex[floorIndex];
  return e < fd.floorDataEntries.size() ? fd.floorDataEntries[e] : kEmpty;
}

// Keeps both the raw words and the decoded texts, and DiffToText chooses which to print.
Json SectorJson(const SectorText& t) { return Json{{"raw", t.raw}, {"details", t.details}}; }

void Differ::Sectors(int r) {
  const troom& x = a.rooms[r];
  const troom& y = b.rooms[r];
  // Bounded by both sector vectors and by X*Z, so neither room is indexed past what it holds.
  const size_t n =
      std::min({x.sectors.size(), y.sectors.size(), size_t(x.numXSectors) * size_t(x.numZSectors)});
  // Sectors run column by column: k / nz is the column and k % nz the row, both counted from 1.
  // With nz = 6, k = 8 gives column 2, row 3. The max keeps a Z count of 0 from dividing by zero.
  const int nz = std::max<int>(1, x.numZSectors);
  for (size_t k = 0; k < n; ++k) {
    const Sector& p = x.sectors[k];
    const Sector& q = y.sectors[k];
    const int column = static_cast<int>(k) / nz + 1, row = static_cast<int>(k) % nz + 1;
    const auto at = [&](Difference& d) { d.room = r, d.column = column, d.row = row; };
    const auto field = [&](const char* name, int va, int vb) {
      if (va != vb) at(Add("sectors", "changed", name, va, vb));
    };
    field("box", p.boxIndex, q.boxIndex);
    field("floor", p.floor, q.floor);
    field("ceiling", p.ceiling, q.ceiling);
    field("roomBelow", p.roomBelow, q.roomBelow);
    field("roomAbove", p.roomAbove, q.roomAbove);
    // Floor data is compared by decoded content, not by index, so a sector whose index moved but
    // whose meaning did not is not reported. A changed one stores the rendered text of both
    // sectors at the same column and row.
    if (!SameEntry(EntryOf(sa.floorData, p.floorDataIndex),
                   EntryOf(sb.floorData, q.floorDataIndex))) {
      at(Add("floor data", "changed", "",
             SectorJson(ShowSectorFloorData(a, sa.floorData, sa.catalog, r, column, row)),
             SectorJson(ShowSectorFloorData(b, sb.floorData, sb.catalog, r, column, row))));
    }
  }
}

// The name and the ai flag take no part, so a renamed catalog entry alone makes no difference.
bool SameItem(const ItemFields& x, const ItemFields& y) {
  return x.objectId == y.objectId && x.room == y.room && x.x == y.x && x.y == y.y && x.z == y.z &&
         x.angle == y.angle && x.ocb == y.ocb && x.intensity == y.intensity &&
         x.intensity2 == y.intensity2 && x.flags == y.flags;
}

void Differ::Items() {
  const auto ia = AllItemFields(sa);
  const auto ib = AllItemFields(sb);
  // Two passes: plain items, then AI objects. Each is filtered out of the combined list in its
  // original order.
  for (const bool ai : {false, true}) {
    const char* section = ai ? "ai objects" : "items";
    std::vector<const ItemFields*> xa, xb;
    for (const auto& f : ia) {
      if (f.ai == ai) xa.push_back(&f);
    }
    for (const auto& f : ib) {
      if (f.ai == ai) xb.push_back(&f);
    }
    // Listed by their index in their own list (an AI object's combined
    // index moves with every item added before it).
    const auto at = [&](Difference& d, int k, const ItemFields& f) {
      d.index = k;
      d.name = f.name;
    };
    const size_t common = std::min(xa.size(), xb.size());
    // Left at `common` when every shared index matches; only then does an insertion at the end
    // produce no shift note.
    size_t firstDifferent = common;
    for (size_t k = 0; k < common; ++k) {
      const ItemFields& p = *xa[k];
      const ItemFields& q = *xb[k];
      if (SameItem(p, q)) continue;
      firstDifferent = std::min(firstDifferent, k);
      const int i = static_cast<int>(k);
      const auto field = [&](const char* change, const char* name, const Json& va, const Json& vb) {
        if (va != vb) at(Add(section, change, name, va, vb), i, q);
      };
      field("id", "objectId", p.objectId, q.objectId);
      field("moved", "room", p.room, q.room);
      field("moved", "x", p.x, q.x);
      field("moved", "y", p.y, q.y);
      field("moved", "z", p.z, q.z);
      field("turned", "angle", p.angle, q.angle);
      // An absent optional becomes null, so a value present on only one side shows as a
      // difference.
      const auto opt = [](const std::optional<int>& v) { return v ? Json(*v) : Json(nullptr); };
      field("ocb", "ocb", opt(p.ocb), opt(q.ocb));
      field("intensity", "intensity", opt(p.intensity), opt(q.intensity));
      field("intensity", "intensity2", opt(p.intensity2), opt(q.intensity2));
      field("flags", "flags", p.flags, q.flags);
    }
    for (size_t k = common; k < xa.size(); ++k) {
      at(Add(section, "removed", "", ToJson(*xa[k]), nullptr), static_cast<int>(k), *xa[k]);
    }
    for (size_t k = common; k < xb.size(); ++k) {
      at(Add(section, "added", "", nullptr, ToJson(*xb[k])), static_cast<int>(k), *xb[k]);
    }
    // An insertion or removal moves every later entry by the same amount:
    // say so, since the entries are matched by index.
    if (xa.size() != xb.size() && firstDifferent < common) {
      const bool inserted = xb.size() > xa.size();
      const auto& shorter = inserted ? xa : xb;
      const auto& longer = inserted ? xb : xa;
      const size_t shift = longer.size() - shorter.size();
      bool shifted = true;
      for (size_t k = firstDifferent; k < shorter.size() && shifted; ++k) {
        shifted = SameItem(*shorter[k], *longer[k + shift]);
      }
      if (shifted) {
        out.notes.push_back(std::string(section) + ": " + std::to_string(shift) +
                            (inserted ? " inserted" : " removed") + " at index " +
                            std::to_string(firstDifferent) + "; the later ones are shifted by " +
                            std::to_string(shift) + " and compared by index");
      }
    }
  }
}

void Differ::Textures() {
  // Records are compared byte by byte, and a count change is one more record.
  const size_t na = Held(a.numObjectTextures, a.objectTextures);
  const size_t nb = Held(b.numObjectTextures, b.objectTextures);
  Field("object textures", "changed", "count", na, nb, -1);
  int listed = 0, more = 0;
  for (size_t k = 0; k < std::min(na, nb); ++k) {
    if (std::memcmp(&a.objectTextures[k], &b.objectTextures[k], sizeof(ObjectTexture)) == 0) {
      continue;
    }
    // The post-increment lets records 0 to 99 through. With 130 changed records, 100 are listed
    // and the note counts 30 more.
    if (listed++ >= kMaxListed) {
      ++more;
      continue;
    }
    Add("object textures", "changed", "record",
        Hex(ContentHash(reinterpret_cast<const uint8_t*>(&a.objectTextures[k]),
                        sizeof(ObjectTexture))),
        Hex(ContentHash(reinterpret_cast<const uint8_t*>(&b.objectTextures[k]),
                        sizeof(ObjectTexture))))
        .index = static_cast<int>(k);
  }
  if (more > 0) {
    out.notes.push_back("object textures: " + std::to_string(more) +
                        " more changed records are not listed");
  }
  // Texture pages, each form by its own page size.
  const PageHashes ownA = pagesA ? PageHashes{} : HashTexturePages(a);
  const PageHashes ownB = pagesB ? PageHashes{} : HashTexturePages(b);
  const PageHashes& ha = pagesA ? *pagesA : ownA;
  const PageHashes& hb = pagesB ? *pagesB : ownB;
  const char* const fields[] = {"8-bit page", "16-bit page", "32-bit page"};
  for (size_t f = 0; f < 3; ++f) {
    const std::vector<uint64_t>& pa = ha.forms[f];
    const std::vector<uint64_t>& pb = hb.forms[f];
    // A change in page count is a single record for that form (e.g. "16-bit pages"), and its pages
    // are not compared one by one.
    if (pa.size() != pb.size()) {
      Add("texture pages", "changed", std::string(fields[f]) + "s", pa.size(), pb.size());
      continue;
    }
    for (size_t k = 0; k < pa.size(); ++k) {
      if (pa[k] != pb[k])
        Add("texture pages", "changed", fields[f], Hex(pa[k]), Hex(pb[k])).index = int(k);
    }
  }
  Bytes("texture pages", "misc textures", a.texturesMisc, b.texturesMisc);
  // Palettes exist only up to kTR3, and the 16-bit palette only from kTR2. The fixed arrays are
  // copied into Bytes to reuse the byte-section comparison.
  if (a.LevelVersion <= kTR3) {
    const ruvik::Bytes pa(a.Palette, a.Palette + sizeof a.Palette);
    const ruvik::Bytes pb(b.Palette, b.Palette + sizeof b.Palette);
    Bytes("texture pages", "palette", pa, pb);
    if (a.LevelVersion >= kTR2) {
      const ruvik::Bytes qa(a.Palette16, a.Palette16 + sizeof a.Palette16);
      const ruvik::Bytes qb(b.Palette16, b.Palette16 + sizeof b.Palette16);
      Bytes("texture pages", "palette16", qa, qb);
    }
  }
  Section("texture pages", "sprite textures", a.spriteTextures, a.numSpriteTextures,
          b.spriteTextures, b.numSpriteTextures);
  Section("texture pages", "sprite sequences", a.spriteSequences, a.numSpriteSequences,
          b.spriteSequences, b.numSpriteSequences);
  Section("texture pages", "animated textures", a.animatedTextures, a.numAnimatedTextures,
          b.animatedTextures, b.numAnimatedTextures);
}

// Each section adds at most one difference, by count and hash.
void Differ::Others() {
  Section("meshes", "mesh data", a.meshData, a.numMeshData, b.meshData, b.numMeshData);
  Section("meshes", "mesh pointers", a.meshPointers, a.numMeshPointers, b.meshPointers,
          b.numMeshPointers);
  Section("meshes", "static meshes", a.staticMeshes, a.numStaticMeshes, b.staticMeshes,
          b.numStaticMeshes);
  Section("meshes", "moveables", a.moveables, a.numMoveables, b.moveables, b.numMoveables);
  Section("animations", "animations", a.animations, a.numAnimations, b.animations, b.numAnimations);
  Section("animations", "state changes", a.stateChanges, a.numStateChanges, b.stateChanges,
          b.numStateChanges);
  Section("animations", "anim dispatches", a.animDispatches, a.numAnimDispatches, b.animDispatches,
          b.numAnimDispatches);
  Section("animations", "anim commands", a.animCommands, a.numAnimCommands, b.animCommands,
          b.numAnimCommands);
  Section("animations", "mesh trees", a.meshTrees, a.numMeshTrees, b.meshTrees, b.numMeshTrees);
  Section("animations", "frames", a.frames, a.numFrames, b.frames, b.numFrames);
  Section("sounds", "sound sources", a.soundSources, a.numSoundSources, b.soundSources,
          b.numSoundSources);
  Section("sounds", "sound details", a.soundDetails, a.numSoundDetails, b.soundDetails,
          b.numSoundDetails);
  Section("sounds", "sample indices", a.sampleIndices, a.numSampleIndices, b.sampleIndices,
          b.numSampleIndices);
  Bytes("sounds", "sound map", a.SoundMap, b.SoundMap);
  Field("sounds", "changed", "samples", a.numSamples, b.numSamples, -1);
  Bytes("sounds", "sample data", a.SampleData, b.SampleData);
  Section("other", "cameras", a.cameras, a.numCameras, b.cameras, b.numCameras);
  // Flyby cameras from kTR4 on, cinematic frames before.
  if (a.LevelVersion >= kTR4) {
    Section("other", "flyby cameras", a.flybyCameras, a.numFlybyCameras, b.flybyCameras,
            b.numFlybyCameras);
  } else {
    Section("other", "cinematic frames", a.cinematicFrames, a.numAiObjects, b.cinematicFrames,
            b.numAiObjects);
  }
  // Box records have the boxes1 layout up to kTR2Trg and the boxes2 layout after.
  if (a.LevelVersion <= kTR2Trg) {
    Section("other", "boxes", a.boxes1, a.numBoxes, b.boxes1, b.numBoxes);
  } else {
    Section("other", "boxes", a.boxes2, a.numBoxes, b.boxes2, b.numBoxes);
  }
  Section("other", "overlaps", a.overlaps, a.numOverlaps, b.overlaps, b.numOverlaps);
  // One section per zone vector in A, named "zones 0", "zones 1" and so on, each with numZones
  // records.
  for (size_t z = 0; z < a.zones.size(); ++z) {
    const std::string field = "zones " + std::to_string(z);
    Section("other", field.c_str(), a.zones[z], a.numZones, b.zones[z], b.numZones);
  }
  Section("other", "demo data", a.demoData, a.numDemoData, b.demoData, b.numDemoData);
  if (a.LevelVersion <= kTR3) {
    const ruvik::Bytes la(a.LightMap, a.LightMap + sizeof a.LightMap);
    const ruvik::Bytes lb(b.LightMap, b.LightMap + sizeof b.LightMap);
    Bytes("other", "light map", la, lb);
  }
}

}  // namespace

// The first four bytes are read as a little-endian signature: bytes 01 02 03 04 give 0x04030201.
// DecideLevelVersion judges it together with the file name, and 0 means the game is unknown, so no
// catalog is read. A CatalogError is kept as text, so PrepareForDiff can raise it later.
EarlyCatalog ReadCatalogEarly(const std::string& levelFile, const std::string& catalogFile) {
  EarlyCatalog early;
  // Only a regular file is opened: a pipe would block here, before the load
  // refuses it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(levelFile, error)) return early;
  uint8_t head[4] = {};
  std::ifstream in(levelFile, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return early;
  const uint32_t signature = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                             uint32_t(head[3]) << 24;
  early.levelVersion = DecideLevelVersion(signature, levelFile);
  if (early.levelVersion == 0) return early;
  try {
    early.status = LoadCatalog(early.catalog, catalogFile, early.levelVersion);
  } catch (const CatalogError& e) {
    early.fault = e.what();
  }
  return early;
}

// The floor data of both levels decode on a second thread while the catalog loads. `early` is used
// only when it was read for A's game. B gets a copy of A's catalog when the games match and
// otherwise loads its own, whose status is not returned. Only the first fault is kept.
CatalogStatus PrepareForDiff(Session& a, Session& b, const std::string& catalogFile,
                             EarlyCatalog* early) {
  // Both floor data decode beside the catalog, which takes longer.
  std::jthread other([&a, &b] {
    a.floorData = DecodeFloorData(a.level);
    b.floorData = DecodeFloorData(b.level);
  });
  std::string fault;
  CatalogStatus status;
  if (early != nullptr && early->levelVersion == a.level.LevelVersion) {
    a.catalog = std::move(early->catalog);
    status = early->status;
    fault = early->fault;
  } else {
    try {
      status = LoadCatalog(a.catalog, catalogFile, a.level.LevelVersion);
    } catch (const CatalogError& e) {
      fault = e.what();
    }
  }
  try {
    if (b.level.LevelVersion == a.level.LevelVersion) {
      b.catalog = a.catalog;
    } else {
      LoadCatalog(b.catalog, catalogFile, b.level.LevelVersion);
    }
  } catch (const CatalogError& e) {
    if (fault.empty()) fault = e.what();
  }
  // Joined before moveable slots are assigned and before any fault is raised, so both sessions are
  // complete either way.
  other.join();
  AssignMoveableSlots(a.catalog, a.level);
  AssignMoveableSlots(b.catalog, b.level);
  if (!fault.empty()) throw CatalogError(fault);
  return status;
}

// Pages are 256x256 at 1, 2 and 4 bytes per pixel; a trailing partial page is not hashed. A
// 393216-byte 16-bit buffer gives 3 pages.
PageHashes HashTexturePages(const Ttrlevel& level) {
  PageHashes h;
  const ruvik::Bytes* forms[] = {&level.textiles8, &level.textiles16, &level.textiles32};
  const size_t pageBytes[] = {256 * 256, 256 * 256 * 2, 256 * 256 * 4};
  for (size_t f = 0; f < 3; ++f) {
    const size_t pages = forms[f]->size() / pageBytes[f];
    h.forms[f].reserve(pages);
    for (size_t k = 0; k < pages; ++k) {
      h.forms[f].push_back(ContentHash(forms[f]->data() + k * pageBytes[f], pageBytes[f]));
    }
  }
  return h;
}

LevelDiff DiffLevels(const Session& sa, const Session& sb, const PageHashes* pagesA,
                     const PageHashes* pagesB) {
  Differ d(sa, sb);
  // Levels of two games end the comparison with a single difference and a note.
  if (sa.level.LevelVersion != sb.level.LevelVersion) {
    d.Add("level", "changed", "game", GameName(sa.level.LevelVersion),
          GameName(sb.level.LevelVersion));
    d.out.notes.push_back("levels of different games are not compared further");
    return std::move(d.out);
  }
  // The textures, most of the bytes, are hashed on a second thread; the
  // other hashed sections (meshes, sounds) follow the rooms and items here.
  // Their differences come last, in that order.
  Differ hashed(sa, sb, pagesA, pagesB);
  Differ others(sa, sb);
  std::jthread other([&hashed] { hashed.Textures(); });
  d.Level();
  d.Rooms();
  d.Items();
  others.Others();
  // Joined before `hashed.out` is read. The results are then appended: main pass first, textures
  // next, the other sections last.
  other.join();
  auto& out = d.out;
  std::move(hashed.out.differences.begin(), hashed.out.differences.end(),
            std::back_inserter(out.differences));
  std::move(hashed.out.notes.begin(), hashed.out.notes.end(), std::back_inserter(out.notes));
  std::move(others.out.differences.begin(), others.out.differences.end(),
            std::back_inserter(out.differences));
  std::move(others.out.notes.begin(), others.out.notes.end(), std::back_inserter(out.notes));
  return std::move(out);
}

// Optional keys are written only when set: field when non-empty, room, index and column when not
// negative, and row together with column. "a" and "b" are always present and may be null.
Json DiffToJson(const LevelDiff& diff, const Session& a, const std::string& fileA, const Session& b,
                const std::string& fileB) {
  const auto side = [](const Session& s, const std::string& file) {
    return Json{
        {"file", file}, {"game", GameName(s.level.LevelVersion)}, {"code", s.level.LevelVersion}};
  };
  Json j;
  j["version"] = kDiffJsonVersion;
  j["a"] = side(a, fileA);
  j["b"] = side(b, fileB);
  j["equal"] = diff.Equal();
  j["differences"] = Json::array();
  for (const Difference& d : diff.differences) {
    Json e;
    e["section"] = d.section;
    e["change"] = d.change;
    if (!d.field.empty()) e["field"] = d.field;
    if (d.room >= 0) e["room"] = d.room;
    if (d.index >= 0) e["index"] = d.index;
    if (d.column >= 0) {
      e["column"] = d.column;
      e["row"] = d.row;
    }
    if (!d.name.empty()) e["name"] = d.name;
    e["a"] = d.a;
    e["b"] = d.b;
    j["differences"].push_back(std::move(e));
  }
  j["notes"] = diff.notes;
  return j;
}

namespace {

// Null prints as "none", and flags as four hex digits (18 gives "0x0012"). Strings print without
// quotes. A section summary prints its count and the first 8 hash digits, e.g. "12 (hash
// 0123abcd)". Anything else prints as compact JSON.
std::string Value(const Json& v, const std::string& field) {
  if (v.is_null()) return "none";
  if (field == "flags" && v.is_number_integer()) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", v.get<unsigned>());
    return hex;
  }
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() && v.contains("count")) {
    return std::to_string(v["count"].get<size_t>()) + " (hash " +
           v["hash"].get<std::string>().substr(0, 8) + ")";
  }
  return v.dump();
}

// Builds the location prefix, e.g. "item 3 (name)", "room 4", "room 2 static 1" or "floor data
// room 2 sector (3,1)".
std::string Where(const Difference& d) {
  std::string s = d.section;
  if (d.section == "items" || d.section == "ai objects") {
    s = (d.section == "items" ? "item " : "AI object ") + std::to_string(d.index);
    if (!d.name.empty()) s += " (" + d.name + ")";
    return s;
  }
  if (d.section == "rooms") return "room " + std::to_string(d.index);
  if (d.section == "statics") {
    return "room " + std::to_string(d.room) + " static " + std::to_string(d.index);
  }
  if (d.column >= 0) {
    return d.section + " room " + std::to_string(d.room) + " sector (" + std::to_string(d.column) +
           "," + std::to_string(d.row) + ")";
  }
  if (d.index >= 0) s += " " + std::to_string(d.index);
  return s;
}

}  // namespace

std::vector<std::string> DiffToText(const LevelDiff& diff) {
  std::vector<std::string> lines;
  for (const Difference& d : diff.differences) {
    std::string line = Where(d);
    // Added and removed entries print a position only when their value is an object with "x",
    // which holds for items and statics.
    if (d.change == "added" || d.change == "removed") {
      line += " " + d.change;
      const Json& v = d.change == "added" ? d.b : d.a;
      if (v.is_object() && v.contains("x")) {
        line += ": room " + v["room"].dump() + " at " + v["x"].dump() + ", " + v["y"].dump() +
                ", " + v["z"].dump();
      }
    } else if (d.section == "floor data") {
      line += " changed";
      lines.push_back(line);
      // The decoded texts, or the raw words when the texts read the same.
      const char* part = d.a["details"] == d.b["details"] ? "raw" : "details";
      for (const auto& l : d.a[part]) lines.push_back("  - " + l.get<std::string>());
      for (const auto& l : d.b[part]) lines.push_back("  + " + l.get<std::string>());
      continue;
    } else {
      line += " " + d.change + ": " + d.field + " " + Value(d.a, d.field) + " -> " +
              Value(d.b, d.field);
    }
    lines.push_back(line);
  }
  for (const std::string& n : diff.notes) lines.push_back("note: " + n);
  // The summary line counts differences only; notes are not counted.
  lines.push_back(diff.Equal()
                      ? "The levels are equal in meaning."
                      : std::to_string(diff.differences.size()) +
                            (diff.differences.size() == 1 ? " difference." : " differences."));
  return lines;
}

}  // namespace ruvik
