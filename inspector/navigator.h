// Helpers of the window's navigation that need no window: the item list
// filter, the room list's entries, the sector an item stands on, and the note
// on faces the view cannot texture.
#pragma once

#include <string>

#include "inspector/session.h"

namespace ruvik {

// Whether entry `item` of the combined index passes the item list filter.
// The filter is words separated by spaces, every one of which must match:
// "id:N" the object id, "room:N" the room, "#N" the index; a plain number
// matches the object id, the index or the room; any other word is a part of
// the catalog name (case ignored). With `onlyRoom` >= 0 the entry must also
// stand in that room.
bool ItemMatchesFilter(const Session& session, int item, const std::string& filter,
                       int onlyRoom = -1);

// The room list's entry of room r: "Room #r", its item and static counts and
// its alternate room when it has one ("Room #3  items 4  statics 2  alt 7").
std::string RoomListEntry(const Session& session, int room);

// The sector (1-based column and row of its room) an entry of the combined
// index stands on; false when it stands outside its room's sectors.
bool ItemSector(const Ttrlevel& level, int item, int& column, int& row);

// Faces of room r whose object texture the level does not hold (the view
// cannot texture them), and all its faces.
struct FaceTextureCount {
  int faces = 0, missing = 0;
};
FaceTextureCount CountMissingFaceTextures(const Ttrlevel& level, int room);
// "" when every face of the room has its object texture; otherwise one line
// for the status bar saying how many faces lack theirs and why.
std::string MissingTexturesNote(const Ttrlevel& level, int room);

}  // namespace ruvik
