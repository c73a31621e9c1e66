/*
 * Answers the window's navigation questions from a session or level alone: whether a
 * combined-index entry passes the item filter, a room's list text, the 1-based sector an item
 * stands on, and how many of a room's faces name object textures the level does not hold. Lower,
 * StartsWith and Number split and parse the filter words. Each function checks the room against
 * both numRooms and the rooms vector before reading it.
 */
#include "inspector/navigator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace ruvik {

namespace {

// Parses the whole string or nothing: "12" and "-3" pass, while "12a", "+4" and "" fail because
// from_chars must consume every character.
bool Number(const std::string& text, long long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, const char* prefix, std::string& rest) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n || s.compare(0, n, prefix) != 0) return false;
  rest = s.substr(n);
  return true;
}

}  // namespace

bool ItemMatchesFilter(const Session& s, int item, const std::string& filter, int onlyRoom) {
  int objectId = 0, room = 0;
  // An entry the combined index cannot resolve never matches, whatever the filter.
  if (!CombinedItem(s.level, item, objectId, room)) return false;
  if (onlyRoom >= 0 && room != onlyRoom) return false;
  const std::string name = Lower(CatalogName(s.catalog, objectId));
  std::istringstream words(Lower(filter));
  std::string word, rest;
  long long n = 0;
  // The words must all match: "door room:3" needs "door" inside the lowered catalog name and room
  // 3. An empty filter matches every resolvable entry.
  while (words >> word) {
    bool match;
    // A tagged word without a valid number, such as "id:" or "#x", fails here rather than falling
    // through to the name search.
    if (StartsWith(word, "id:", rest)) {
      match = Number(rest, n) && n == objectId;
    } else if (StartsWith(word, "room:", rest)) {
      match = Number(rest, n) && n == room;
    } else if (StartsWith(word, "#", rest)) {
      match = Number(rest, n) && n == item;
    } else if (Number(word, n)) {
      match = n == objectId || n == item || n == room;
    } else {
      match = name.find(word) != std::string::npos;
    }
    if (!match) return false;
  }
  return true;
}

std::string RoomListEntry(const Session& s, int r) {
  std::string entry = "Room #" + std::to_string(r);
  if (r < 0 || r >= s.level.numRooms || size_t(r) >= s.level.rooms.size()) return entry;
  const troom& room = s.level.rooms[r];
  const int items = size_t(r) < s.roomItemLists.size() ? s.roomItemLists[r].count : 0;
  entry += "  items " + std::to_string(items) + "  statics " + std::to_string(room.numStatics);
  if (room.alternateRoom >= 0) entry += "  alt " + std::to_string(room.alternateRoom);
  return entry;
}

bool ItemSector(const Ttrlevel& l, int item, int& column, int& row) {
  int objectId = 0, r = 0;
  if (!CombinedItem(l, item, objectId, r)) return false;
  if (r < 0 || r >= l.numRooms || size_t(r) >= l.rooms.size()) return false;
  int64_t x, z;
  const int placed = PlacedItemCount(l);
  if (item < placed) {
    x = l.items1[item].x, z = l.items1[item].z;
  } else {
    x = l.aiObjects[item - placed].x, z = l.aiObjects[item - placed].z;
  }
  const troom& room = l.rooms[r];
  const int64_t dx = x - room.x, dz = z - room.z;
  if (dx < 0 || dz < 0) return false;
  // Columns come from x and rows from z, counted from 1: an offset below kSectorUnits is sector 1,
  // and exactly kSectorUnits is sector 2.
  const int64_t c = dx / kSectorUnits + 1, w = dz / kSectorUnits + 1;
  if (c > room.numXSectors || w > room.numZSectors) return false;
  column = static_cast<int>(c);
  row = static_cast<int>(w);
  return true;
}

FaceTextureCount CountMissingFaceTextures(const Ttrlevel& l, int r) {
  FaceTextureCount count;
  if (r < 0 || r >= l.numRooms || size_t(r) >= l.rooms.size()) return count;
  const troom& room = l.rooms[r];
  const size_t held = Held(l.numObjectTextures, l.objectTextures);
  auto visit = [&](uint16_t texture) {
    ++count.faces;
    // Only the low 12 bits of the texture word index the object textures. A face counts as missing
    // when that index is at or past the held count.
    if (size_t(texture & 0x0FFF) >= held) ++count.missing;
  };
  for (size_t n = 0; n < Held(room.numRectangles, room.rectangles10); ++n)
    visit(room.rectangles10[n].texture);
  for (size_t n = 0; n < Held(room.numTriangles, room.triangles8); ++n)
    visit(room.triangles8[n].texture);
  return count;
}

std::string MissingTexturesNote(const Ttrlevel& l, int r) {
  const FaceTextureCount c = CountMissingFaceTextures(l, r);
  // An invalid room gives an all-zero count, and so the empty string.
  if (c.missing == 0) return "";
  return "Room " + std::to_string(r) + ": " + std::to_string(c.missing) + " of " +
         std::to_string(c.faces) + " faces name object textures this level does not hold (" +
         std::to_string(Held(l.numObjectTextures, l.objectTextures)) +
         " kept; the rest were cut from the file), so they cannot be drawn textured.";
}

}  // namespace ruvik
