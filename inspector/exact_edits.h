// Exact edits of items and static meshes: positions in level units, angles
// in the file's own units (or degrees), OCB, intensity and the item flags,
// and deleting an item. Like the commands of edits.h, each one writes into
// the level at once, is one step of the session's edit history and returns a
// Change that says what the window refreshes.
//
// Every command here is refused, leaving the level and the history as they
// were, when:
//   - no level is open or the target does not exist (`applied` false, no
//     message);
//   - the open game does not hold the field for that target (`applied` false,
//     `message` says why: the same text as *FieldMissing below);
//   - the value is the one the level already holds (`applied` true,
//     `modified` false: nothing is recorded, so no Undo is offered).
// `item` is always an entry of the combined item index (items, then the AI
// objects of the fourth and fifth games).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/history.h"
#include "inspector/session.h"

namespace ruvik {

enum class Axis { kX, kY, kZ };

// ---- angles: 65536 file units make a full turn ----

// Degrees in [0, 360) for an angle in file units.
double AngleDegrees(uint16_t units);
// The nearest file units for any number of degrees (wrapping, negative
// included). Degrees shown with four decimals read back to the same units.
uint16_t AngleFromDegrees(double degrees);

// ---- what the open game holds ----

enum class ItemField { kPosition, kAngle, kOcb, kIntensity1, kIntensity2, kFlags };
enum class StaticField { kPosition, kAngle, kIntensity1, kIntensity2 };

// "" when the open level holds the field for this entry; otherwise one
// sentence saying why not (the window shows it as the disabled control's
// tooltip). Items of every game hold position, angle and flags; the OCB is
// held by items of the fourth and fifth games and by AI objects; intensity 1
// by every item (the first game's single intensity word), intensity 2 by the
// second and third games' items only (the later games keep the OCB there);
// AI objects hold no intensity.
std::string ItemFieldMissing(const Ttrlevel& level, int item, ItemField field);
// Statics of every game hold position, angle and intensity 1; intensity 2
// only from the second game on (the first game's statics hold one word).
std::string StaticFieldMissing(const Ttrlevel& level, StaticField field);
// "" when the level stores the weather word (fifth game only), else why not.
std::string WeatherMissing(const Ttrlevel& level);

// ---- reading ----

// Item flag bits, in the item record's flags word. AI objects hold the same
// bits in the low byte of their flags word (bit 8 of an item is bit 0 there).
enum : uint16_t {
  kItemInvisible = 0x0100,
  kItemActivationMask = 0x3E00,  // buttons "1" to "5": bits 9 to 13
  kItemOneShot = 0x4000,
  kItemClearBody = 0x8000,
};

// Every value of one entry of the combined index, as the game's own record
// holds it (the first game's items1 form, the later games' items2 form, the
// AI object record).
struct ItemValues {
  bool valid = false;
  bool aiObject = false;
  int objectId = 0, room = 0;
  int32_t x = 0, y = 0, z = 0;
  uint16_t angle = 0;                       // file units
  int16_t ocb = 0;                          // 0 where the game holds none
  uint16_t intensity1 = 0, intensity2 = 0;  // 0 where the game holds none
  uint16_t flags = 0;                       // in the item form (kItem* bits)
  uint8_t activationMask = 0;               // bits 0-4: buttons "1" to "5"
};
ItemValues ReadItem(const Ttrlevel& level, int item);

// Static k of a room, from the form the game keeps (18-byte for the first
// game, 20-byte for the others).
struct StaticValues {
  bool valid = false;
  int objectId = 0;
  int32_t x = 0, y = 0, z = 0;
  uint16_t angle = 0;
  uint16_t intensity1 = 0, intensity2 = 0;
};
StaticValues ReadStatic(const Ttrlevel& level, int room, int k);

// ---- item edits (both item forms kept in step) ----

// The coordinate, in level units.
Change SetItemPosition(Session& session, int item, Axis axis, int32_t value);
// The angle in file units. An AI object keeps its 32-bit angle's form
// (sign-extended when it was).
Change SetItemAngle(Session& session, int item, uint16_t units);
Change SetItemAngleDegrees(Session& session, int item, double degrees);
// Refused where ItemFieldMissing says so.
Change SetItemOcb(Session& session, int item, int16_t ocb);
// `which` is 1 or 2; refused where ItemFieldMissing says so.
Change SetItemIntensity(Session& session, int item, int which, uint16_t value);
// The high byte of the flags word (bits 8 to 15; the low byte is kept).
Change SetItemFlags(Session& session, int item, uint16_t flags);
// One of kItemInvisible, kItemOneShot, kItemClearBody (or a mask bit).
Change SetItemFlag(Session& session, int item, uint16_t bit, bool on);
// Bits 0-4 of `mask` are buttons "1" to "5"; higher bits are ignored.
Change SetActivationMask(Session& session, int item, uint8_t mask);

// ---- static mesh edits (the form the game keeps) ----

Change SetStaticPosition(Session& session, int room, int k, Axis axis, int32_t value);
Change SetStaticAngle(Session& session, int room, int k, uint16_t units);
Change SetStaticAngleDegrees(Session& session, int room, int k, double degrees);
Change SetStaticIntensity(Session& session, int room, int k, int which, uint16_t value);

// ---- deleting an item ----

// A floor data word that names an item: a trigger's item word (switch, key
// and pick-up triggers) or the operand of an Item or Look-at-item command.
struct ItemWordReference {
  enum Kind { kTriggerItem, kItemCommand, kLookAtCommand } kind = kItemCommand;
  uint32_t word = 0;       // index of the word in the floor data
  uint32_t listStart = 0;  // first word of its floor data list
  int triggerType = 0;
  int item = 0;  // the item it names
};
std::vector<ItemWordReference> FindItemReferences(const Ttrlevel& level);
// One line per reference to `item`: where it is used (room and sector, or
// "no sector" for a list no sector uses) and what it is.
std::vector<std::string> DescribeItemReferences(const Ttrlevel& level, int item);

// Removes the entry from the combined index as one undoable edit. For an
// item, every floor data reference to a later item is renumbered so that it
// names the same item as before (a reference beyond the level's items names
// nothing and is left as it is); the floor data is decoded again. Refused
// (`applied` false, `message` listing them) when anything refers to the item
// itself. AI objects are named by nothing and are removed as they are.
// Afterwards no item is selected.
Change DeleteItem(Session& session, int item);

}  // namespace ruvik
