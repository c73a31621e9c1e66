// The reader of level files, shared by the files that implement it: the
// top level and headers (reader.cpp), the compressed chunks and samples
// (reader_chunks.cpp), the rooms (reader_rooms.cpp), the level sections
// (reader_sections.cpp) and the checks of what room records name
// (reader_references.cpp). Not part of the level library's interface.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "level/count_fields.h"
#include "level/trlevel.h"

namespace ruvik {

// What one load may allocate for the arrays its counts size, whatever the
// counts say: a fixed allowance (a truncated file still sizes its arrays by
// the counts it states) plus a multiple of the bytes read. The model holds
// records in several forms, about 2.5 times their file size for room-heavy
// levels; 16 leaves room for any real level. The budget is for the whole
// load, so a file whose parts are read more than once (TRC rooms state their
// own size and may overlap) cannot multiply it.
constexpr uint64_t kAllocationAllowance = 16ull << 20;
constexpr uint64_t kAllocationPerFileByte = 16;

// The zero bytes that end the inflated level data of fourth-game levels
// (the games' own levels and the level editor's have 6; a level made here
// has none).
constexpr uint32_t kTr4LevelDataPadding = 6;

// The 0xCD bytes, at least, between the last section of a fifth-game level
// and the end of its level data (the games' tools write 4 or more).
constexpr uint32_t kTrcSeparatorBytes = 4;

// The 2-byte separator that may end a fifth-game room after its last vertex.
constexpr uint32_t kTrcRoomEndSeparator = 2;

// More sectors than any room of the games has (rooms are at most a few
// dozen sectors wide).
constexpr uint32_t kMaxPlausibleSectors = 64 * 64;

class LevelReader {
 public:
  LevelReader(Ttrlevel& level, TZfile& file, int32_t generation)
      : lv(level),
        f(&file),
        code(generation),
        budget(kAllocationAllowance + kAllocationPerFileByte * file.Size()) {}

  // Reads everything after the signature. Returns true when the parse used
  // exactly the bytes of the file (nothing cut, damaged or left over).
  bool Run();

  bool shortRead = false;
  uint32_t textilesAt = 0;  // TR1-TR3: where the 8-bit textiles start
  // A room stated more geometry than any game room holds: together with a
  // parse that does not end with the file, the sign of a layout no game uses.
  bool overCapacity = false;

 private:
  template <typename T>
  T Get() {
    T v{};
    Raw(&v, sizeof v);
    return v;
  }
  void Raw(void* dst, size_t n) {
    if (n == 0) return;
    const uint32_t at = f->Position();
    const uint32_t got = f->Read(dst, static_cast<uint32_t>(n));
    if (got != n) {
      shortRead = true;
      if (!endReported) Report(DamageEntry::Kind::kCut, section, "bytes", n, got, at);
      endReported = true;
    }
  }
  void Report(DamageEntry::Kind kind, const std::string& what, const char* unit, uint64_t stated,
              uint64_t held, uint64_t offset) {
    DamageEntry e;
    e.kind = kind;
    e.section = what;
    e.unit = unit;
    e.stated = stated;
    e.held = held;
    e.offset = offset;
    e.inLevelData = f == &levelData;
    lv.damage.Add(std::move(e));
  }
  // Cuts `count` records of `fileBytes` each to those that begin before the
  // end of the file (the last one may be cut short), reporting a cut.
  // `countAt` is where the count stands.
  uint64_t Fit(uint64_t count, uint64_t fileBytes, const std::string& what, uint64_t countAt,
               const char* unit = "records") {
    if (fileBytes == 0 || count == 0) return count;
    const uint64_t remaining = f->Remaining();
    const uint64_t held = std::min<uint64_t>(count, (remaining + fileBytes - 1) / fileBytes);
    if (held < count) {
      shortRead = true;
      if (!endReported || remaining > 0)
        Report(DamageEntry::Kind::kCut, what, unit, count, held, countAt);
      endReported = true;
    }
    return held;
  }
  // Notes where a count field stands, when a list of them is wanted.
  void Note(const std::string& what, uint64_t at, int width) {
    if (countFields) countFields->push_back({what, at, width, f == &levelData});
  }
  // Reads a 32-bit (or 16-bit) count and cuts it to what the file holds.
  template <typename Count>
  uint64_t Count32(uint64_t fileBytes, const char* what) {
    section = what;
    const uint32_t at = f->Position();
    Note(what, at, sizeof(Count));
    return Fit(Get<Count>(), fileBytes, what, at);
  }
  // Guards a count before its array is sized, `memBytes` per record in the
  // model: every array is charged to the load's allocation budget.
  void Check(uint64_t count, uint64_t memBytes, const char* what) {
    if (count > 0x7FFFFFFF) Fail(count, what);
    const uint64_t cost = count * memBytes;
    if (cost > budget) Fail(count, what);
    budget -= cost;
  }
  [[noreturn]] void Fail(uint64_t count, const char* what) {
    throw LevelError("damaged level file: the " + std::string(what) + " count " +
                     std::to_string(count) + " at byte " + std::to_string(f->Position()) +
                     " is more than the file can hold");
  }
  // Reads `v.size()` records of `fileBytes` each into the first bytes of each element.
  template <typename T>
  void Records(std::vector<T>& v, size_t fileBytes = sizeof(T)) {
    if (v.empty()) return;
    if (fileBytes == sizeof(T)) {
      Raw(v.data(), v.size() * sizeof(T));
      return;
    }
    for (T& e : v) Raw(&e, fileBytes);
  }
  // A section stated by a 32-bit count.
  template <typename T, typename Sizer>
  void Section32(std::vector<T>& v, Sizer size, const char* name, size_t fileBytes = sizeof(T)) {
    const uint64_t n = Count32<uint32_t>(fileBytes, name);
    Check(n, sizeof(T), name);
    (lv.*size)(static_cast<int32_t>(n));
    Records(v, fileBytes);
  }

  // A compressed chunk of a TR4/TRC file. Its fields are read in file order;
  // the chunks are then inflated together (InflateChunks), and what they
  // hold is taken into the model in file order again (TakeChunk).
  struct PendingChunk {
    const char* what = "";
    uint32_t at = 0;  // where its size fields stand
    uint32_t* size = nullptr;
    uint32_t* compressedSize = nullptr;
    PackedChunk* packed = nullptr;
    Bytes* target = nullptr;
    uint32_t streamAt = 0;
    uint32_t available = 0;  // the stream bytes the file holds
    bool cut = false;
    size_t reportAt = 0;  // where its damage, if any, stands in the report
    uint32_t page = 0;    // textile chunks: the bytes of one textile
    Bytes out;
    size_t inflated = 0;  // what the stream gave (`out` may then be completed)
    InflateResult result = InflateResult::kDamaged;
    uint64_t hash = 0;
  };

  void Header();
  void Chunks();
  void ChunkFields(PendingChunk& c);
  void InflateChunks(std::vector<PendingChunk>& chunks) const;
  void TakeChunk(PendingChunk& c, size_t& inserted);
  void Samples(uint32_t countAt);
  void LevelDataEnd();
  void Rooms();
  void Room(troom& r);
  void Sectors(troom& r, const std::string& name);
  void TrcRoom(troom& r, const std::string& name);
  void Sections();
  uint32_t Tr4SoundMapSize();
  void RoomReferences();

  // Where the records of a room stand in the file (or the inflated level
  // data), for the checks of what they name once every section is read.
  struct RoomRecordsAt {
    uint32_t rectangles = 0, triangles = 0, sprites = 0;  // TR1-TR4
    uint32_t portals = 0, sectors = 0;
  };
  std::vector<RoomRecordsAt> roomsAt;

  Ttrlevel& lv;
  TZfile* f;
  TZfile levelData;      // TR4: the inflated level data the sections are read from
  Bytes levelDataBytes;  // TR4: the level data chunk until it moves into levelData
  int32_t code;
  uint64_t budget;
  uint32_t soundPosition = 0;      // TRC
  uint32_t levelDataAt = 0;        // TRC: where the level data starts (after its size fields)
  std::string section = "header";  // where reads are, for the report
  bool endReported = false;        // the report already says where the file ends
  std::vector<CountField>* countFields = CountFieldRecorder();
};

}  // namespace ruvik
