/*
 * Tests the inspector's text builders: ShowRoomInfo's list of lines for a room, ShowItemInfo's
 * labels, spin values and flag buttons for items and AI objects reached through one index, and
 * ShowStaticInfo's coordinates from either form of static record.
 */
#include "inspector/texts.h"

#include <gtest/gtest.h>

using namespace ruvik;

namespace {

using Lines = std::vector<std::string>;

// The expected lines follow the fields: flags 0x0048 print as four binary nibbles, the waterReverb
// bytes 0x02 and 0x1A print second byte first as 1A02, and SetSectorCount(4, 3) prints as 3 , 4.
TEST(Texts, RoomInfo) {
  troom r;
  r.x = -1536;
  r.z = 2048;
  r.yBottom = 200;
  r.yTop = -200;
  r.SetSectorCount(4, 3);
  r.flags = 0x0048;
  r.alternateRoom = -1;
  r.waterReverb[0] = 0x02;
  r.waterReverb[1] = 0x1A;
  EXPECT_EQ(ShowRoomInfo(r), (Lines{"Width & Long:3 , 4", "Position:-1 , 0 , 2", "Height:0",
                                    "Flag:0000-0000-0100-1000", "Alternate Room:-1",
                                    "Water Scheme:1A02", " ", "Neighbors", "-----------------"}));
  // Each portal adds its adjoining room after the Neighbors rule, and 0xFFFF prints as -1.
  r.SetPortalCount(2);
  r.portals[0].adjoiningRoom = 7;
  r.portals[1].adjoiningRoom = 0xFFFF;
  r.flags = 0x0001;
  // The expected height of 16 equals (1024 + 3072) / 256.
  r.yBottom = 1024;
  r.yTop = -3072;
  const Lines l = ShowRoomInfo(r);
  EXPECT_EQ(l[2], "Height:16");
  EXPECT_EQ(l[3], "Flag:0000-0000-0000-0001");
  EXPECT_EQ(Lines(l.end() - 2, l.end()), (Lines{"7", "-1"}));
}

// Builds a level with two items and one AI object. The AI object's fields are filled only above
// kTR3, so a TR3 level keeps a default-built one.
Ttrlevel Items(int32_t code) {
  Ttrlevel l;
  l.LevelVersion = code;
  l.SetItemCount(2);
  l.items1[0] = Item1{33, 4, 1000, -700, -1536, {0, 0}, {0, 0}, 0x3E00};
  l.SyncItemsFrom1();
  // Item 0's two intensity2 bytes are both 0xFF. TR4 shows them as OCB -1.
  l.items2[0].intensity2[0] = 0xFF;
  l.items2[0].intensity2[1] = 0xFF;
  l.items1[1].flags = 0xC100;  // bit 14, "C" and "I"
  l.SetAiObjectCount(1);
  if (code > kTR3) l.aiObjects[0] = AiObject{44, 2, 5120, -256, 1024, -3, 0x0006, 0};
  return l;
}

TEST(Texts, ItemInfo) {
  const Ttrlevel tr4 = Items(kTR4);
  const ItemInfo a = ShowItemInfo(tr4, 0);
  ASSERT_TRUE(a.valid);
  EXPECT_EQ(a.label2, "Obj.ID:33");
  EXPECT_EQ(a.label1, "Room:4");
  EXPECT_EQ(a.label3, "OCB:-1");
  EXPECT_EQ(a.label4, "Flag :11111-00");
  EXPECT_EQ(a.spin4, -2);  // -700 / 256 truncates toward zero
  EXPECT_EQ(a.spin7, 1);
  EXPECT_EQ(a.spin8, -3);
  EXPECT_EQ(a.buttons, (std::array<bool, 7>{true, true, true, true, true, false, false}));

  const ItemInfo b = ShowItemInfo(tr4, 1);
  EXPECT_EQ(b.label4, "Flag :00000-11-Bit 7 Enabled!");
  EXPECT_EQ(b.buttons, (std::array<bool, 7>{false, false, false, false, false, true, true}));

  // The AI object: its own flags word, OCB and coordinates.
  const ItemInfo ai = ShowItemInfo(tr4, 2);
  ASSERT_TRUE(ai.valid);
  EXPECT_EQ(ai.label2, "Obj.ID:44");
  EXPECT_EQ(ai.label3, "OCB:-3");
  EXPECT_EQ(ai.buttons, (std::array<bool, 7>{true, true, false, false, false, false, false}));
  // The expected 10 and -1 equal the AI object's 5120 / 512 and -256 / 256.
  EXPECT_EQ(ai.spin7, 10);
  EXPECT_EQ(ai.spin4, -1);
  // Index 3 is one past the two items and the one AI object.
  EXPECT_FALSE(ShowItemInfo(tr4, 3).valid);
  EXPECT_FALSE(ShowItemInfo(tr4, -1).valid);

  // TR3: OCB 0 whatever intensity2 holds; no AI objects in the index.
  const Ttrlevel tr3 = Items(kTR3);
  EXPECT_EQ(ShowItemInfo(tr3, 0).label3, "OCB:0");
  EXPECT_EQ(CombinedItemCount(tr3), 2);
  EXPECT_EQ(CombinedItemCount(tr4), 3);

  // An item count beyond the arrays: the AI object follows the items that exist.
  Ttrlevel over = Items(kTR4);
  // numItems claims five items while the arrays hold two, so only the held items are counted
  // before the AI object.
  over.numItems = 5;
  EXPECT_EQ(CombinedItemCount(over), 3);
  const ItemInfo behind = ShowItemInfo(over, 2);
  ASSERT_TRUE(behind.valid);
  EXPECT_EQ(behind.label2, "Obj.ID:44");
  EXPECT_FALSE(ShowItemInfo(over, 3).valid);
}

TEST(Texts, StaticInfoByForm) {
  troom r;
  r.SetStaticCount(1);
  r.statics20[0] = RoomStatic20{1024, -768, -2048, 0, 0, 0, 9};
  r.statics18[0] = RoomStatic18{512, 256, 4096, 0, 0, 3};
  StaticInfo info;
  ASSERT_TRUE(ShowStaticInfo(r, 0, info));
  EXPECT_EQ(info.objectId, 9);
  // The expected x, y and z are the stored 1024, -768 and -2048 divided by 512, 256 and 512.
  EXPECT_EQ(info.x, 2);
  EXPECT_EQ(info.y, -3);
  EXPECT_EQ(info.z, -4);
  // The last argument selects statics18, so its z of 4096 / 512 gives 8.
  ASSERT_TRUE(ShowStaticInfo(r, 0, info, true));
  EXPECT_EQ(info.objectId, 3);
  EXPECT_EQ(info.z, 8);
  EXPECT_FALSE(ShowStaticInfo(r, 1, info));
  EXPECT_FALSE(ShowStaticInfo(r, -1, info));
}

}  // namespace
