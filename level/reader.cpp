// Reading a level file of any generation into the model.
//
// The file is parsed into a fresh model that replaces the current one only
// when the whole file has been read, so a failed load keeps the earlier level.
// Every count is cut to the records that begin before the end of the file, so
// nothing the file does not hold is created; each cut, short read or damaged
// chunk goes into the model's damage report. A file whose parse meets rooms
// larger than any game holds ends the load with a LevelError, and every array
// is still charged to one allocation budget per load.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "level/reader_internal.h"

namespace ruvik {

namespace {

// Exists at all (a folder too, which OpenRead then refuses in words).
bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

bool LevelReader::Run() {
  Header();
  Rooms();
  Sections();
  LevelDataEnd();
  RoomReferences();
  return !shortRead && lv.damage.empty();
}

void LevelReader::Header() {
  if (code <= kTR1Addon || code == kTR2 || code == kTR2Trg || code == kTR3) {
    if (code >= kTR2) {
      Raw(lv.Palette, sizeof lv.Palette);
      Raw(lv.Palette16, sizeof lv.Palette16);
    }
    const uint64_t perTextile = code >= kTR2 ? 65536 + 131072 : 65536;
    const uint64_t n = Count32<uint32_t>(perTextile, "textiles");
    Check(n, perTextile, "textile");
    lv.numTextiles = static_cast<int32_t>(n);
    lv.textile8Size = static_cast<uint32_t>(n * 65536u);
    lv.SetGauge(30);
    // The textiles are taken out of the file buffer once the file is known
    // to parse (TakeTextiles), so they are never held twice.
    textilesAt = f->Position();
    const uint64_t textileBytes = n * perTextile;
    if (textileBytes > f->Remaining()) shortRead = true;
    f->Seek(static_cast<uint32_t>(std::min<uint64_t>(f->Position() + textileBytes, f->Size())));
    lv.SetGauge(50);
    section = "header";
    Raw(lv.unusedHeader, 4);
    return;
  }

  Chunks();
  if (code == kTR4) {
    section = "samples";
    const uint32_t countAt = f->Position();
    lv.numSamples = Get<uint32_t>();
    Samples(countAt);
    // The rest of the level is read from the inflated level data.
    endReported = false;
    levelData.buffer = std::move(levelDataBytes);
    levelData.size = levelData.capacity = static_cast<uint32_t>(levelData.buffer.size());
    levelData.position = 0;
    f = &levelData;
    budget += kAllocationPerFileByte * levelData.Size();
    lv.SetGauge(50);
    section = "level data";
    Raw(lv.unusedHeader, 4);
  } else {
    section = "level data header";
    Raw(lv.trcHeader, sizeof lv.trcHeader);
    lv.levelDataSize = Get<uint32_t>();
    lv.levelDataSizeCompressed = Get<uint32_t>();
    levelDataAt = f->Position();
    // The games write both fields alike; one that differs is kept as read.
    lv.levelDataSizeCompressedKept = lv.levelDataSizeCompressed != lv.levelDataSize;
    soundPosition = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t(f->Position()) + lv.levelDataSize, 0xFFFFFFFFu));
    Raw(lv.unusedHeader, 4);
  }
}

namespace {

// Moves the TR1-TR3 textiles out of the file buffer: the last block takes
// the buffer itself (moved down to its start), the 8-bit block of TR2/TR3 is
// copied. Blocks cut short by the end of the file are zero-filled.
void TakeTextiles(Ttrlevel& l, TZfile& file, uint32_t at) {
  const size_t size8 = l.textile8Size;
  const size_t size16 = l.LevelVersion >= kTR2 ? size_t(l.numTextiles) * 131072 : 0;
  Bytes& buffer = file.buffer;
  const size_t have = file.Size();
  auto available = [&](size_t from, size_t n) {
    return from < have ? std::min(n, have - from) : 0;
  };
  auto steal = [&](size_t from, size_t n) {
    const size_t a = available(from, n);
    if (a) std::memmove(buffer.data(), buffer.data() + from, a);
    buffer.resize(a);
    buffer.resize(n, 0);
    Bytes out = std::move(buffer);
    buffer.clear();
    file.size = file.capacity = file.position = 0;
    return out;
  };
  if (size16 == 0) {
    l.textiles8 = steal(at, size8);
    return;
  }
  const size_t a8 = available(at, size8);
  l.textiles8.assign(buffer.data() + at, buffer.data() + at + a8);
  l.textiles8.resize(size8, 0);
  l.textiles16 = steal(at + size8, size16);
}

}  // namespace

uint8_t Ttrlevel::Load(const std::string& fileName) {
  SetGauge(0);
  if (LoadedMarker) SetGauge(10);
  if (!FileExists(fileName)) {
    SetGauge(0);
    return 1;
  }
  TZfile file;
  file.Assign(fileName);
  try {
    file.OpenRead(1);
    return LoadFrom(file, fileName);
  } catch (...) {
    SetGauge(0);
    throw;
  }
}

uint8_t Ttrlevel::LoadFromMemory(const uint8_t* data, size_t length, const std::string& fileName) {
  SetGauge(0);
  TZfile file;
  file.OpenMemory(data, length);
  try {
    return LoadFrom(file, fileName);
  } catch (...) {
    SetGauge(0);
    throw;
  }
}

uint8_t Ttrlevel::LoadFrom(TZfile& file, const std::string& fileName) {
  uint32_t signature = 0;
  if (file.Read(&signature, 4) != 4 || !IsKnownSignature(signature)) {
    SetGauge(0);
    return 2;
  }
  const int32_t named = DecideLevelVersion(signature, fileName);

  // True when the file parsed exactly in `code`'s layout. A parse that does
  // not end with the file is still taken (a truncated file) unless it also
  // met rooms larger than any game has, which a wrong layout produces.
  uint32_t textilesAt = 0;
  auto parse = [&](int32_t code, Ttrlevel& out) {
    out.gauge = gauge;
    out.fileVersion = signature;
    out.LevelVersion = code;
    out.LoadedMarker = true;
    file.Seek(4);
    LevelReader reader(out, file, code);
    const bool exact = reader.Run();
    textilesAt = reader.textilesAt;
    if (!exact && reader.overCapacity) {
      throw LevelError(
          "damaged level file: rooms larger than any game holds, and the file does "
          "not end where its sections do");
    }
    return exact;
  };

  Ttrlevel fresh;
  bool exact = false;
  std::string firstError;
  try {
    exact = parse(named, fresh);
  } catch (const LevelError& e) {
    firstError = e.what();
  }
  if (!exact && (named == kTR1 || named == kTR1Addon)) {
    // A first-game file may use the other palette position than its name
    // says; take that layout only when the file parses exactly in it.
    Ttrlevel other;
    bool otherExact = false;
    try {
      otherExact = parse(named == kTR1 ? kTR1Addon : kTR1, other);
    } catch (const LevelError&) {
    }
    if (otherExact) {
      fresh = std::move(other);
      fresh.tr1LayoutFromContent = true;
      firstError.clear();
      exact = true;
    } else if (!firstError.empty()) {
      throw LevelError(firstError + " (the file follows no known first-game layout)");
    }
  }
  if (!firstError.empty()) throw LevelError(firstError);
  if (file.containerDamaged) {
    DamageEntry e;
    e.kind = file.containerOverrun ? DamageEntry::Kind::kOverrun : DamageEntry::Kind::kDamagedChunk;
    e.section = "\"ZLIB\" container";
    e.stated = file.containerStatedSize;
    e.held = file.Size();
    e.offset = 12;
    fresh.damage.entries.insert(fresh.damage.entries.begin(), e);
  }
  if (fresh.LevelVersion <= kTR3) {
    TakeTextiles(fresh, file, textilesAt);
  } else {
    // The kept chunk streams lie in the file's bytes: the level holds those
    // bytes from now on instead of a copy of each stream.
    std::shared_ptr<const Bytes> bytes;
    for (PackedChunk* p : {&fresh.textiles32Packed, &fresh.textiles16Packed,
                           &fresh.texturesMiscPacked, &fresh.levelDataPacked}) {
      if (p->length == 0) continue;
      if (!bytes) bytes = std::make_shared<const Bytes>(std::move(file.buffer));
      p->file = bytes;
    }
  }

  std::memcpy(fresh.filePaletteEntry0, fresh.Palette, 3);
  fresh.Palette[0] = 255;
  fresh.Palette[1] = 0;
  fresh.Palette[2] = 255;
  fresh.MarkAnimatedTextures();
  fresh.gauge = gauge;
  *this = std::move(fresh);
  SetGauge(100);
  SetGauge(0);
  return 0;
}

std::string NotALevelMessage(const std::string& fileName) {
  TZfile file;
  file.Assign(fileName);
  try {
    file.OpenRead(1);
  } catch (const FileError& e) {
    return e.what();
  }
  uint32_t signature = 0;
  const uint32_t got = file.Read(&signature, 4);
  if (file.Size() == 0) return "the file is empty";
  if (got < 4) {
    return "the file is only " + std::to_string(file.Size()) + " bytes long, too short for a level";
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", signature);
  return std::string("unrecognised signature ") + hex + " (not a level file of a known generation)";
}

std::vector<CountField>*& CountFieldRecorder() {
  thread_local std::vector<CountField>* recorder = nullptr;
  return recorder;
}

std::vector<CountField> ListCountFields(const uint8_t* data, size_t length,
                                        const std::string& fileName) {
  std::vector<CountField> fields;
  struct Recording {
    explicit Recording(std::vector<CountField>* to) { CountFieldRecorder() = to; }
    ~Recording() { CountFieldRecorder() = nullptr; }
  } recording(&fields);
  Ttrlevel level;
  try {
    level.LoadFromMemory(data, length, fileName);
  } catch (const std::exception&) {
  }
  return fields;
}

}  // namespace ruvik
