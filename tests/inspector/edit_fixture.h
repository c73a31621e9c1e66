// A small open level held in a Session, built in memory, for the edit tests.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "inspector/session.h"

namespace edit_test {

// Catalog names of every game: 10 Guard, 11 Lever, 12 Door, 13 Gun, 40 Horse.
// Items of the level: object id 10 + i, room i % 2, x = 1000 + i, OCB 300 + i
// (TR4/TRC), angle 0x1234; two AI objects in TR4/TRC; room r holds r + 2
// statics with id 20 + k.
constexpr int kItems = 4;
constexpr int kAiObjects = 2;
constexpr int kRooms = 3;

// A catalog file for the test program's life.
struct CatalogFileHolder {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("ruvik-edit-catalog-" + std::to_string(::getpid()) + ".xml"))
                         .string();
  CatalogFileHolder() {
    std::ofstream out(path);
    out << "<c>";
    for (const char* game : {"TR1", "TR2", "TR3", "TR4", "TRC"}) {
      out << "<game name=\"" << game << "\"><moveables><o id=\"10\" name=\"Guard\"/>"
          << "<o id=\"11\" name=\"Lever\"/><o id=\"12\" name=\"Door\"/>"
          << "<o id=\"13\" name=\"Gun\"/><o id=\"40\" name=\"Horse\"/></moveables></game>";
    }
    out << "</c>";
  }
  ~CatalogFileHolder() { std::filesystem::remove(path); }
};

inline const std::string& CatalogFile() {
  static const CatalogFileHolder holder;
  return holder.path;
}

inline void MakeLevel(ruvik::Session& s, int32_t version) {
  using namespace ruvik;
  Ttrlevel& l = s.level;
  l.LoadedMarker = true;
  l.LevelVersion = version;
  l.SetRoomCount(kRooms);
  for (int r = 0; r < kRooms; ++r) {
    troom& room = l.rooms[r];
    room.SetSectorCount(2, 2);
    room.flags = 0x0049;
    room.SetStaticCount(static_cast<uint16_t>(r + 2));
    for (int k = 0; k < r + 2; ++k) {
      room.statics18[k] = RoomStatic18{512 * k, -256, 1024 + k, 0x100, 0x7FFF, uint16_t(20 + k)};
      room.statics20[k] =
          RoomStatic20{512 * k, -256, 1024 + k, 0x100, 0x7FFF, 0x1234, uint16_t(20 + k)};
    }
    room.roomY = -100 - r;
    room.filler1 = 0xFFFFFFFEu;
  }
  l.SetMoveableCount(3);
  for (int m = 0; m < 3; ++m) l.moveables[m].objectId = uint32_t(10 + m);
  l.SetItemCount(kItems);
  for (int i = 0; i < kItems; ++i) {
    Item2& b = l.items2[i];
    b.objectId = static_cast<int16_t>(10 + i);
    b.room = static_cast<int16_t>(i % 2);
    b.x = 1000 + i, b.y = -2000 - i, b.z = 3000 + i;
    b.angle[0] = 0x34, b.angle[1] = 0x12;
    b.intensity1[0] = 0x55;
    const uint16_t ocb = version > kTR3 ? uint16_t(300 + i) : uint16_t(0x66);
    std::memcpy(b.intensity2, &ocb, 2);
    b.flags = 0x3E00;
  }
  l.SyncItemsFrom2();
  if (version <= kTR1Addon) l.SyncItemsFrom1();
  if (version > kTR3) {
    l.SetAiObjectCount(kAiObjects);
    for (int j = 0; j < kAiObjects; ++j) {
      l.aiObjects[j].objectId = 40;
      l.aiObjects[j].room = 2;
      l.aiObjects[j].x = 5000 + j;
    }
  }
  s.Rebuild(CatalogFile());
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace edit_test
