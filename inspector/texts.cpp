/*
 * Builds the texts and values the inspector shows for a room, an item or a static mesh. Items are
 * reached through one combined index: the placed items first, counted only as far as both item
 * arrays hold, then, after kTR3, the AI objects. CombinedItem turns such an index into an object
 * id and a room, and ShowItemInfo relies on it to reject bad indices before reading either form.
 */
#include "inspector/texts.h"

#include <cstdio>

namespace ruvik {

namespace {
std::string Num(long long v) { return std::to_string(v); }
}  // namespace

std::vector<std::string> ShowRoomInfo(const troom& r) {
  std::vector<std::string> lines;
  lines.push_back("Width & Long:" + Num(r.numXSectors) + " , " + Num(r.numZSectors));
  lines.push_back("Position:" + Num(r.x / kSectorUnits) + " , " + Num(r.yBottom / kSectorUnits) +
                  " , " + Num(r.z / kSectorUnits));
  // Each coordinate is divided on its own before subtracting, so the height is a difference of
  // truncated quotients.
  lines.push_back("Height:" + Num(r.yBottom / kClickUnits - r.yTop / kClickUnits));
  std::string flags;
  // Bits are written from the most significant down, with a dash after each group of four except
  // the last: flags 0x0009 give "0000-0000-0000-1001".
  for (int bit = 15; bit >= 0; --bit) {
    flags += (r.flags >> bit) & 1 ? '1' : '0';
    if (bit % 4 == 0 && bit) flags += '-';
  }
  lines.push_back("Flag:" + flags);
  lines.push_back("Alternate Room:" + Num(r.alternateRoom));
  char water[8];
  // The two bytes are joined low byte first, so {0x34, 0x12} prints as "1234".
  std::snprintf(water, sizeof water, "%04X", (r.waterReverb[1] << 8) | r.waterReverb[0]);
  lines.push_back(std::string("Water Scheme:") + water);
  lines.push_back(" ");
  lines.push_back("Neighbors");
  lines.push_back("-----------------");
  const size_t portals = Held(r.numPortals, r.portals);
  for (size_t i = 0; i < portals; ++i)
    lines.push_back(Num(static_cast<int16_t>(r.portals[i].adjoiningRoom)));
  return lines;
}

int PlacedItemCount(const Ttrlevel& l) {
  return static_cast<int>(std::min(Held(l.numItems, l.items1), Held(l.numItems, l.items2)));
}

int CombinedItemCount(const Ttrlevel& l) {
  int n = PlacedItemCount(l);
  // With 10 placed items and 3 AI objects there are 13 entries, and entries 10 to 12 are AI
  // objects 0 to 2.
  if (l.LevelVersion > kTR3) n += static_cast<int>(Held(l.numAiObjects, l.aiObjects));
  return n;
}

bool CombinedItem(const Ttrlevel& l, int i, int& objectId, int& room) {
  // Negative and past-end indices return false without touching the outputs.
  if (i < 0 || i >= CombinedItemCount(l)) return false;
  const int placed = PlacedItemCount(l);
  if (i < placed) {
    objectId = l.items1[i].objectId;
    room = l.items1[i].room;
  } else {
    const AiObject& a = l.aiObjects[i - placed];
    objectId = a.objectId;
    room = a.room;
  }
  return true;
}

ItemInfo ShowItemInfo(const Ttrlevel& l, int i) {
  ItemInfo info;
  // An invalid index returns the default info: valid stays false and every label stays empty.
  if (!CombinedItem(l, i, info.objectId, info.room)) return info;
  info.valid = true;
  unsigned f;
  const int placed = PlacedItemCount(l);
  if (i < placed) {
    const Item2& b = l.items2[i];
    info.ocb =
        l.LevelVersion < kTR4 ? 0 : static_cast<int16_t>(b.intensity2[0] | (b.intensity2[1] << 8));
    f = l.items1[i].flags >> 8;
    info.spin4 = b.y / kClickUnits;
    info.spin7 = b.x / 512;
    info.spin8 = b.z / 512;
  } else {
    // An AI object's position boxes show its own coordinates.
    const AiObject& a = l.aiObjects[i - placed];
    info.ocb = a.ocb;
    f = a.flags;
    info.spin4 = a.y / kClickUnits;
    info.spin7 = a.x / 512;
    info.spin8 = a.z / 512;
  }
  info.label2 = "Obj.ID:" + Num(info.objectId);
  info.label1 = "Room:" + Num(info.room);
  info.label3 = "OCB:" + Num(info.ocb);
  std::string flags;
  // The order is 0x02 to 0x20, a dash, 0x80, then 0x01: f = 0x83 gives "10000-11". Bit 0x40 only
  // adds the warning text.
  for (unsigned bit : {0x02u, 0x04u, 0x08u, 0x10u, 0x20u}) flags += f & bit ? '1' : '0';
  flags += f & 0x80 ? "-1" : "-0";
  flags += f & 0x01 ? '1' : '0';
  if (f & 0x40) flags += "-Bit 7 Enabled!";
  info.label4 = "Flag :" + flags;
  const unsigned bits[7] = {0x02, 0x04, 0x08, 0x10, 0x20, 0x80, 0x01};
  for (int k = 0; k < 7; ++k) info.buttons[k] = f & bits[k];
  return info;
}

bool ShowStaticInfo(const troom& r, int k, StaticInfo& info, bool tr1Form) {
  // The count is checked first, then the vector, so a count larger than the stored statics reads
  // nothing outside.
  if (k < 0 || k >= r.numStatics) return false;
  // The first game's statics are held in their 18-byte form only.
  if (tr1Form) {
    if (size_t(k) >= r.statics18.size()) return false;
    const RoomStatic18& s = r.statics18[k];
    info = StaticInfo{s.objectId, s.y / kClickUnits, s.x / 512, s.z / 512};
    return true;
  }
  if (size_t(k) >= r.statics20.size()) return false;
  const RoomStatic20& s = r.statics20[k];
  info = StaticInfo{s.objectId, s.y / kClickUnits, s.x / 512, s.z / 512};
  return true;
}

}  // namespace ruvik
