// Reading the compressed chunks of fourth- and fifth-game files.
#include "level/reader_internal.h"
#include "level/side_by_side.h"

namespace ruvik {

void LevelReader::Chunks() {
  lv.textileCounts[0] = Get<uint16_t>();
  lv.textileCounts[1] = Get<uint16_t>();
  lv.textileCounts[2] = Get<uint16_t>();
  std::vector<PendingChunk> chunks(code == kTR4 ? 4 : 3);
  auto chunk = [](const char* what, uint32_t& size, uint32_t& compressedSize, PackedChunk& packed,
                  Bytes& target) {
    PendingChunk c;
    c.what = what;
    c.size = &size;
    c.compressedSize = &compressedSize;
    c.packed = &packed;
    c.target = &target;
    return c;
  };
  chunks[0] = chunk("32-bit textile chunk", lv.textiles32Size, lv.textiles32SizeCompressed,
                    lv.textiles32Packed, lv.textiles32);
  chunks[1] = chunk("16-bit textile chunk", lv.textiles16Size, lv.textiles16SizeCompressed,
                    lv.textiles16Packed, lv.textiles16);
  chunks[2] = chunk("misc textile chunk", lv.texturesMiscSize, lv.texturesMiscSizeCompressed,
                    lv.texturesMiscPacked, lv.texturesMisc);
  if (code == kTR4) {
    chunks[3] = chunk("level data chunk", lv.levelDataSize, lv.levelDataSizeCompressed,
                      lv.levelDataPacked, levelDataBytes);
  }
  for (PendingChunk& c : chunks) ChunkFields(c);
  lv.SetGauge(20);
  InflateChunks(chunks);
  lv.SetGauge(40);
  size_t inserted = 0;
  for (PendingChunk& c : chunks) TakeChunk(c, inserted);
  lv.numTextiles = static_cast<int32_t>(lv.textiles16Size / 131072);
  lv.textile8Size = static_cast<uint32_t>(lv.numTextiles) * 65536u;
}

void LevelReader::ChunkFields(PendingChunk& c) {
  section = c.what;
  c.at = f->Position();
  // A chunk whose size fields the file does not hold is cut, not damaged.
  const bool fieldsCut = f->Remaining() < 8;
  *c.size = Get<uint32_t>();
  *c.compressedSize = Get<uint32_t>();
  c.streamAt = f->Position();
  c.available = std::min(*c.compressedSize, f->Remaining());
  c.cut = fieldsCut || c.available < *c.compressedSize;
  if (c.cut) {
    shortRead = true;
    if (!endReported) {
      Report(DamageEntry::Kind::kCut, c.what, "compressed bytes", *c.compressedSize, c.available,
             c.at);
    }
    endReported = true;
  }
  f->Seek(f->Position() + c.available);
  c.reportAt = lv.damage.entries.size();
}

void LevelReader::InflateChunks(std::vector<PendingChunk>& chunks) const {
  const uint8_t* data = f->Data();
  auto inflate = [data](PendingChunk& c) {
    // The size field only seeds the output; the inflate never grows past
    // what a stream of this length can produce, nor past the bound. A
    // damaged stream keeps what was inflated before the damage.
    c.result = InflateBounded(data + c.streamAt, c.available, *c.size, kMaxInflatedContent, c.out);
    if (c.result == InflateResult::kOk && !c.cut && c.out.size() == *c.size)
      c.hash = ContentHash(c.out.data(), c.out.size());
  };
  // The chunks are independent: this thread and one worker take them,
  // largest first.
  std::vector<PendingChunk*> order;
  uint64_t total = 0;
  for (PendingChunk& c : chunks) {
    order.push_back(&c);
    total += std::min<uint64_t>(*c.size, MaxInflatedSize(c.available));
  }
  std::stable_sort(order.begin(), order.end(), [](const PendingChunk* a, const PendingChunk* b) {
    return *a->size > *b->size;
  });
  RunSideBySide(
      order.size(), [&](size_t k) { inflate(*order[k]); }, total >= kSideBySideFrom);
  // A few megabytes of file may hold gigabytes of compressed zeros: no level
  // extends that far.
  uint64_t inflated = 0;
  bool tooLarge = false;
  for (const PendingChunk& c : chunks) {
    inflated += c.out.size();
    tooLarge = tooLarge || c.result == InflateResult::kTooLarge;
  }
  if (tooLarge || inflated > kMaxInflatedContent) {
    throw LevelError("damaged level file: its compressed chunks inflate to more than " +
                     std::to_string(kMaxInflatedContent >> 20) + " MiB, more than any level holds");
  }
}

void LevelReader::TakeChunk(PendingChunk& c, size_t& inserted) {
  const bool clean = c.result == InflateResult::kOk && !c.cut && c.out.size() == *c.size;
  if (!clean && !c.cut) {
    shortRead = true;
    // Reported where reading the chunks in turn would have put it.
    DamageEntry e;
    e.kind = DamageEntry::Kind::kDamagedChunk;
    e.section = c.what;
    e.unit = "bytes";
    e.stated = *c.size;
    e.held = c.out.size();
    e.offset = c.at;
    DamageReport& report = lv.damage;
    if (report.entries.size() < DamageReport::kMaxEntries) {
      report.entries.insert(
          report.entries.begin() + static_cast<std::ptrdiff_t>(c.reportAt + inserted),
          std::move(e));
      ++inserted;
    } else {
      ++report.dropped;
    }
  }
  PackedChunk& packed = *c.packed;
  packed = PackedChunk();
  if (clean) {
    // Kept so that an unchanged chunk is written back as it was; the file's
    // bytes are attached to it when the load is complete.
    packed.offset = c.streamAt;
    packed.length = c.available;
    packed.statedSize = *c.size;
    packed.contentSize = c.out.size();
    packed.contentHash = c.hash;
  }
  *c.size = static_cast<uint32_t>(c.out.size());
  *c.target = std::move(c.out);
}

}  // namespace ruvik
