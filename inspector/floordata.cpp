/*
 * Decodes the level's flat floor data words into entries, each a list of functions, with trigger
 * commands held in shared pools, and turns one room sector's entry into display text.
 * DecodeFloorData walks the words once, appending to functionPool and commandPool, and binds each
 * entry's and each trigger's span only after the walk ends. The entryOfFloorIndex map sends a
 * list's first word to its entry number. ShowSectorFloorData uses it to go from a sector's
 * floorDataIndex to the entry, then passes triggers to FormatTrigger. A list that runs past the
 * end stops decoding and keeps what was read.
 */
#include "inspector/floordata.h"

#include <cstdio>

namespace ruvik {

FloorData DecodeFloorData(const Ttrlevel& level, LevelProgress* gauge) {
  FloorData fd;
  const std::vector<uint16_t>& w = level.floorData;
  // Every read below is bounded by n, the count Held returns, rather than by numFloorData alone.
  const size_t n = Held(level.numFloorData, w);
  // The reservations are capacity guesses only; correctness does not depend on them, since spans
  // are bound after the pools stop growing.
  fd.floorDataEntries.reserve(n / 3 + 1);
  fd.functionPool.reserve(n / 2 + 1);
  fd.commandPool.reserve(n / 2 + 1);
  // Entry 0 is an empty placeholder for word 0, which is never decoded; any index that starts no
  // list maps to it.
  fd.floorDataEntries.emplace_back();
  // Where each entry's functions and each trigger's commands start in the
  // pools; the views are made once the pools no longer grow.
  // entryStart keeps each list's word index whole: `start` holds only 16 bits.
  std::vector<size_t> entryFirst{0}, entryStart{0}, functionFirstCommand;
  entryFirst.reserve(n / 3 + 1);
  entryStart.reserve(n / 3 + 1);
  functionFirstCommand.reserve(n / 2 + 1);

  size_t j = 1;
  bool damaged = false;
  while (j < n && !damaged) {
    tfloordata_group& e = fd.floorDataEntries.emplace_back();
    entryFirst.push_back(fd.functionPool.size());
    entryStart.push_back(j);
    // start is truncated to 16 bits, e.g. a list at word 70000 shows 4464, which is why entryStart
    // keeps the full index.
    e.start = static_cast<uint16_t>(j);
    for (;;) {
      if (j >= n) {  // a list without its end bit runs into the end
        damaged = true;
        break;
      }
      const uint16_t word = w[j];
      // The low 5 bits are the function code, bits 8 to 14 the subfunction, and bit 15 ends the
      // list.
      const uint16_t code = word & 0x1F;
      const bool last = word & 0x8000;
      ttrigger_list& f = fd.functionPool.emplace_back();
      functionFirstCommand.push_back(fd.commandPool.size());
      ++e.functionCount;
      f.code = code;
      f.subfunction = (word >> 8) & 0x7F;
      // These codes consume one word; all others, unknown codes included, take the next word as
      // their operand.
      if (code == kFdDeath || code == kFdClimb || code == kFdMonkey || code == kFdMinecartLeft ||
          code == kFdMinecartRight) {  // functions without an operand word
        j += 1;
      } else if (j + 1 < n) {
        f.operand = w[j + 1];
        j += 2;
      } else {
        // A missing operand word marks damage and stops the whole decode.
        damaged = true;
        break;
      }
      if (code == kFdPortal) e.hasPortal = 1;
      if (code == kFdTrigger) e.hasTrigger = 1;
      if (code == kFdDeath) e.hasDeath = 1;
      if (code > kFdLastKnown) e.hasUnknown = 1;
      if (code == kFdTrigger) {
        tfdlist& t = f.trigger;
        t.triggerType = f.subfunction;
        t.triggerItem = -1;
        // Types 2 to 4, the switch, key and pick-up types in TriggerTypeName, carry an item word
        // before the commands; other types keep -1.
        if (t.triggerType >= 2 && t.triggerType <= 4) {
          if (j >= n) {
            damaged = true;
            break;
          }
          t.triggerItem = w[j];
          j += 1;
        }
        bool more = true;
        while (more) {
          if (j >= n) {
            damaged = true;
            break;
          }
          const uint16_t c = w[j];
          TriggerCommand& command = fd.commandPool.emplace_back();
          ++t.commandCount;
          // The code comes from bits 10 to 13 and the operand from bits 0 to 9, e.g. 0x0C07 gives
          // code 3 and operand 7; bit 15 ends the command list.
          command.code = static_cast<uint8_t>((c & 0x3C00) >> 10);
          command.operand = c & 0x3FF;
          j += 1;
          more = !(c & 0x8000);
          // When this test matches, the next word supplies extra's low 15 bits, and that word's
          // bit 15 decides whether more commands follow.
          if (((c >> 10) & 0x1F) == kCmdCamera) {  // a camera command has a second word
            if (j >= n) {
              damaged = true;
              break;
            }
            command.extra = w[j] & 0x7FFF;
            more = !(w[j] & 0x8000);
            j += 1;
          }
          // Running out of words after a command ends the list without damage; the next function
          // read then marks damage unless this one carried the end bit.
          if (j >= n) more = false;
        }
        // Carries the damage out of the function loop so that the entry loop stops too.
        if (damaged) break;
      }
      if (last) break;
    }
    // Progress is the share of words consumed, e.g. j 500 of n 2000 reports 25.
    if (gauge && n) gauge->SetProgress(static_cast<int>(std::min(j, n) * 100 / n));
  }
  if (gauge) gauge->SetProgress(0);

  // Spans are bound only now, because emplace_back may reallocate a pool and move every element a
  // pointer taken earlier would refer to.
  for (size_t i = 0; i < fd.functionPool.size(); ++i) {
    tfdlist& t = fd.functionPool[i].trigger;
    t.commands = {fd.commandPool.data() + functionFirstCommand[i], size_t(t.commandCount)};
  }
  for (size_t e = 0; e < fd.floorDataEntries.size(); ++e) {
    tfloordata_group& g = fd.floorDataEntries[e];
    g.functions = {fd.functionPool.data() + entryFirst[e], size_t(g.functionCount)};
  }

  // Entry numbers beyond 16 bits cannot be held; sectors (16-bit indices)
  // can only reach lists that start below 65536 anyway.
  fd.entryOfFloorIndex.assign(n, 0);
  // Numbers from 65536 on would wrap onto small entry numbers, so those entries are left out of
  // the map.
  const size_t mapped = std::min<size_t>(fd.floorDataEntries.size(), 0x10000);
  for (size_t e = 0; e < mapped; ++e) {
    if (entryStart[e] < n) fd.entryOfFloorIndex[entryStart[e]] = static_cast<uint16_t>(e);
  }
  return fd;
}

// Column 0 counts as column 1. Columns are 1-based and each spans numZSectors rows, so numZSectors
// 8, column 3, row 2 gives 2 * 8 + 2 = 18, a 1-based index that callers turn into k - 1.
uint16_t SectorIndex(uint16_t numZSectors, int column, int row) {
  if (column == 0) column = 1;
  // In 64 bits: any column and row, however far outside a room, gives a
  // (wrapped) index without overflow.
  return static_cast<uint16_t>((int64_t(column) - 1) * numZSectors + row);
}

const char* TriggerTypeName(int type) {
  static const char* const kNames[] = {"DO WITH ACTIVATE",
                                       "LARA ON GROUND DO ACTIVATE",
                                       "SWITCH IS ON",
                                       "KEY IS ON",
                                       "ITEM IS PICKED UP",
                                       "ITEM AT SECTOR",
                                       "LARA ON GROUND DO DEACTIVATE",
                                       "COMBAT MODE",
                                       "TRAPDOOR",
                                       "DO WITH DEACTIVATE",
                                       "HEAVY SWITCH",
                                       "ITEM AT SECTOR DO DEACTIVATE",
                                       "MONKEY SWING",
                                       "TRC LARA X-RAY"};
  // Types outside 0 to 13 get the fallback text.
  return type >= 0 && type <= 13 ? kNames[type] : "Unknown!!!!";
}

namespace {

std::string Num(long long v) { return std::to_string(v); }

// Formats the low 16 bits as four uppercase hex digits, e.g. 0x1A becomes 001A.
std::string Hex4(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}

std::string ItemName(const Ttrlevel& level, const ObjectCatalog& catalog, long long index) {
  // An index is named only when it lies within both numItems and the items1 vector; anything else
  // gives None.
  if (index >= 0 && index < level.numItems && size_t(index) < level.items1.size())
    return CatalogName(catalog, level.items1[index].objectId);
  return "None";
}

// The flags word (last 16-bit word) of camera o, or "?" when o is no camera.
std::string CameraFlags(const Ttrlevel& level, unsigned o) {
  // Both the stored vector and numCameras must cover o before the raw bytes are read.
  if (o >= level.cameras.size() || int64_t(o) >= level.numCameras) return "?";
  const uint8_t* raw = level.cameras[o].raw;
  // Bytes 14 and 15 are combined little-endian.
  return Hex4(raw[14] | (raw[15] << 8));
}

}  // namespace

// Appends the trigger type, the decoded setup word taken from the function's operand, the trigger
// item if any, and one line per command to out.
void FormatTrigger(const Ttrlevel& level, const ObjectCatalog& catalog, const ttrigger_list& f,
                   std::vector<std::string>& out) {
  const tfdlist& t = f.trigger;
  const uint16_t setup = f.operand;
  out.push_back(TriggerTypeName(t.triggerType));
  // The timer is the low byte read as signed, e.g. 0xFF shows -1.
  out.push_back("Timer            :" + Num(static_cast<int8_t>(setup & 0xFF)));
  std::string flags;
  // Bits 9 to 13 print in order, then bit 14 after a dash, then bit 15, so setup 0x3E00 shows
  // 11111-00; bit 8 is shown below as Only once.
  for (int bit = 9; bit <= 13; ++bit) flags += (setup >> bit) & 1 ? "1" : "0";
  flags += (setup >> 14) & 1 ? "-1" : "-0";
  flags += (setup >> 15) & 1 ? "1" : "0";
  out.push_back("Flags            :" + flags);
  out.push_back(std::string("Only once    :") + ((setup >> 8) & 1 ? "Yes" : "No"));
  if (t.triggerItem >= 0) {
    out.push_back("Trigger Item(" + Num(t.triggerItem) + ") - " +
                  ItemName(level, catalog, t.triggerItem));
  }
  out.push_back("------- Commands -----------");
  for (const TriggerCommand& c : t.commands) {
    const unsigned o = c.operand, x = c.extra;
    switch (c.code) {
      case 0:
        out.push_back("Item-0-(" + Num(o) + ") - " + ItemName(level, catalog, o));
        break;
      case 1:
        // Shows the operand plus one, extra's low byte and its bits 12 and 8, then extra shifted
        // down by 8 as the raw flag.
        out.push_back("Switch_Camera-1-(" + Num(o + 1) + "," + Num(x & 0xFF) + "," +
                      Num((x >> 12) & 1) + "," + Num((x >> 8) & 1) + ")  (raw flag:" + Num(x >> 8) +
                      ")");
        out.push_back("Camera Flag-1-:" + CameraFlags(level, o));
        break;
      case 2:
        out.push_back("Underwater_Flow-1-(" + Num(o + 1) + ")");
        // This command also reads camera o's flags word, giving ? when o is outside the camera
        // table.
        out.push_back("Sink-1-:" + CameraFlags(level, o));
        break;
      case 3:
        out.push_back("Alternate_ON-3-(" + Num(o) + ")");
        break;
      case 4:
        out.push_back("Alternate_Flag-4-(" + Num(o) + ")");
        break;
      case 5:
        out.push_back("Alternate_OFF-5-(" + Num(o) + ")");
        break;
      case 6:
        out.push_back("Look_at_item-6-(" + Num(o) + ") - " + ItemName(level, catalog, o));
        break;
      case 7:
        out.push_back("End Level-7-(" + Num(o) + ")");
        break;
      case 8:
        out.push_back("Play_Soundtrack-8-(" + Num(o) + ")");
        break;
      case 9:
        out.push_back("Effect-Clock Control-9-(" + Num(o) + ")");
        break;
      case 10:
        out.push_back("Secret_Found-10-(" + Num(o) + ")");
        break;
      case 11:
        out.push_back("Body_Bag-11-(" + Num(o) + ")");
        break;
      case 12:
        out.push_back("Flyby_Camera-12-(" + Num(o) + ")");
        break;
      case 13:
        out.push_back("CutScene-13-(" + Num(o) + ")");
        break;
      default:
        // Codes without a case are still listed with their number and operand.
        out.push_back("Unknown command #" + Num(c.code) + " With Operand " + Num(o));
        break;
    }
  }
}

// Returns empty text for a bad room index. Otherwise it resolves the sector's entry, lists its
// functions in raw and writes readable lines into details.
SectorText ShowSectorFloorData(const Ttrlevel& level, const FloorData& fd,
                               const ObjectCatalog& catalog, int roomIndex, int column, int row) {
  SectorText text;
  if (roomIndex < 0 || size_t(roomIndex) >= level.rooms.size()) return text;
  const troom& r = level.rooms[roomIndex];
  // Column 0 is accepted as 1, as in SectorIndex; columns and rows are 1-based and bounded by the
  // room's sector counts.
  const int c = column == 0 ? 1 : column;
  const bool inside = c >= 1 && c <= r.numXSectors && row >= 1 && row <= r.numZSectors;
  const size_t k = inside ? SectorIndex(r.numZSectors, column, row) : 0;
  // k is also checked against the stored sectors, because the counts can exceed what the vector
  // holds.
  if (!inside || k < 1 || k > r.sectors.size()) {
    text.details.push_back("Column " + Num(column) + " Row " + Num(row) + " is outside room " +
                           Num(roomIndex) + " (" + Num(r.numXSectors) + " x " + Num(r.numZSectors) +
                           " sectors)");
    return text;
  }
  const Sector& s = r.sectors[k - 1];
  // Falls back to the placeholder entry 0, or to a default group when decoding produced none, so
  // an unmapped sector lists no functions.
  const tfloordata_group& empty =
      fd.floorDataEntries.empty() ? tfloordata_group{} : fd.floorDataEntries[0];
  const tfloordata_group* e = &empty;
  if (s.floorDataIndex < fd.entryOfFloorIndex.size()) {
    // An index that starts no list maps to 0 and so shows the placeholder.
    const uint16_t n = fd.entryOfFloorIndex[s.floorDataIndex];
    if (n < fd.floorDataEntries.size()) e = &fd.floorDataEntries[n];
  }
  text.raw.push_back("FD Index:" + Num(e->start));
  text.raw.push_back("Count:" + Num(e->functionCount));
  text.raw.push_back("------------");
  for (const ttrigger_list& f : e->functions) {
    text.raw.push_back("-Function:" + Num(f.code) + "  Subfunction:" + Num(f.subfunction) +
                       " Operando:" + Num(f.operand));
  }
  // The value 255 is skipped for both neighbours.
  if (s.roomBelow != 255) text.details.push_back("Room Below:#" + Num(s.roomBelow));
  if (s.roomAbove != 255) text.details.push_back("Room Above:#" + Num(s.roomAbove));
  for (const ttrigger_list& f : e->functions) {
    const int code = f.code;
    if (code == kFdPortal) {
      text.details.push_back("Portal to Room:#" + Num(f.operand));
    } else if (code == kFdFloorSlope) {
      text.details.push_back("Floor Slant-Function-2-");
    } else if (code == kFdCeilingSlope) {
      text.details.push_back("Ceiling Slant-Function-3-");
    } else if (code == kFdTrigger) {
      FormatTrigger(level, catalog, f, text.details);
    } else if (code == kFdDeath) {
      text.details.push_back("Death sector-Function-5-");
    } else if (code == kFdClimb) {
      text.details.push_back("Climbable Walls-Function-6-");
    } else if (code >= 7 && code <= 12) {
      text.details.push_back("Slants TR3-Function-" + Num(code) + "-");
    } else if (code >= 13 && code <= 19) {
      text.details.push_back("Unkwown! Function-" + Num(code) + "-");
    } else if (code == kFdMinecartLeft) {
      text.details.push_back("Minecart Left-Function-20-");
    } else if (code == kFdMinecartRight) {
      text.details.push_back("Minecart Right-Function-21-");
    }
  }
  return text;
}

}  // namespace ruvik
