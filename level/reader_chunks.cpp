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
  chunks[0].page = 256 * 256 * 4;
  chunks[1] = chunk("16-bit textile chunk", lv.textiles16Size, lv.textiles16SizeCompressed,
                    lv.textiles16Packed, lv.textiles16);
  chunks[1].page = 256 * 256 * 2;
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
  // A few megabytes of file may hold gigabytes of compressed zeros: no level
  // extends past kMaxInflatedContent, which the chunks of one level share.
  // What they state is checked before anything is inflated.
  const std::string bound = std::to_string(kMaxInflatedContent >> 20) + " MiB";
  uint64_t stated = 0;
  for (const PendingChunk& c : chunks) stated += *c.size;
  if (stated > kMaxInflatedContent) {
    throw LevelError("damaged level file: its compressed chunks state " + std::to_string(stated) +
                     " bytes, more than the " + bound + " any level holds");
  }
  const uint8_t* data = f->Data();
  auto inflate = [data](PendingChunk& c, size_t limit) {
    // A damaged stream keeps what was inflated before the damage.
    c.result = InflateBounded(data + c.streamAt, c.available, *c.size, limit, c.out);
    c.inflated = c.out.size();
    if (c.result == InflateResult::kOk && !c.cut) c.hash = ContentHash(c.out.data(), c.out.size());
  };
  // First each chunk at most to its stated size, so that together they stay
  // within the bound. The chunks are independent: this thread and one
  // worker take them, largest first.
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
      order.size(), [&](size_t k) { inflate(*order[k], *order[k]->size); },
      total >= kSideBySideFrom);
  // Then, one after the other, the chunks whose streams go on past their
  // stated size, each with what the others left of the bound.
  for (PendingChunk& c : chunks) {
    if (c.result != InflateResult::kTooLarge) continue;
    uint64_t others = 0;
    for (const PendingChunk& o : chunks) others += &o == &c ? 0 : o.out.size();
    inflate(c, static_cast<size_t>(kMaxInflatedContent - std::min(others, kMaxInflatedContent)));
    if (c.result == InflateResult::kTooLarge) {
      throw LevelError("damaged level file: its compressed chunks inflate to more than " + bound +
                       ", more than any level holds");
    }
  }
}

void LevelReader::TakeChunk(PendingChunk& c, size_t& inserted) {
  // Damage is reported where reading the chunks in turn would have put it.
  auto report = [&](DamageEntry::Kind kind, uint64_t stated, uint64_t held) {
    shortRead = true;
    DamageEntry e;
    e.kind = kind;
    e.section = c.what;
    e.unit = "bytes";
    e.stated = stated;
    e.held = held;
    e.offset = c.at;
    DamageReport& r = lv.damage;
    if (r.entries.size() < DamageReport::kMaxEntries) {
      r.entries.insert(r.entries.begin() + static_cast<std::ptrdiff_t>(c.reportAt + inserted),
                       std::move(e));
      ++inserted;
    } else {
      ++r.dropped;
    }
  };
  // The stream inflated to its end without an error: it is kept and written
  // again while its content is unchanged, even when the size field disagrees
  // with what it holds (that field is then written back as read too).
  const bool whole = c.result == InflateResult::kOk && !c.cut;
  const bool clean = whole && c.out.size() == *c.size;
  if (!clean && !c.cut) report(DamageEntry::Kind::kDamagedChunk, *c.size, c.out.size());
  if (c.page != 0 && whole && c.out.size() % c.page != 0) {
    report(DamageEntry::Kind::kPartialTextile, c.out.size(), c.page);
  }
  if (c.page != 0 && c.out.size() % c.page != 0) {
    // A textile the chunk holds only in part is completed with zeros, so
    // that it is shown and saved as a whole textile.
    c.out.resize((c.out.size() / c.page + 1) * c.page, 0);
  }
  PackedChunk& packed = *c.packed;
  packed = PackedChunk();
  if (whole && c.out.size() == c.inflated) {
    // The file's bytes are attached to it when the load is complete.
    packed.offset = c.streamAt;
    packed.length = c.available;
    packed.statedSize = *c.size;
    packed.contentSize = c.out.size();
    packed.contentHash = c.hash;
  }
  *c.size = static_cast<uint32_t>(c.out.size());
  *c.target = std::move(c.out);
}

void LevelReader::Samples(uint32_t countAt) {
  // The rest of the file: `numSamples` records, each its uncompressed and
  // compressed sizes and the compressed bytes, then whatever the file holds
  // after them (some level editors leave bytes there). Only a count whose
  // records run past the end of the file is damage.
  const bool countRead = uint64_t(countAt) + 4 <= f->Size();
  Note("samples", countAt, 4);
  lv.sampleDataSize = f->Remaining();
  lv.SampleData.assign(f->Data() + f->Position(), f->Data() + f->Size());
  f->Seek(f->Size());
  if (!countRead) {
    // The file ends inside the count: what was read of it is no count, and
    // no sample is held (a save writes 0, which reloads the same).
    lv.numSamples = 0;
    return;
  }
  const Bytes& d = lv.SampleData;
  uint64_t at = 0;
  uint32_t held = 0;
  while (held < lv.numSamples && at + 8 <= d.size()) {
    uint32_t compressed;
    std::memcpy(&compressed, d.data() + at + 4, 4);
    if (at + 8 + compressed > d.size()) break;
    at += 8 + uint64_t(compressed);
    ++held;
  }
  if (held < lv.numSamples) {
    // A file already reported as ending early is not reported twice, but its
    // count is cut all the same, so that a save writes only what is held.
    if (!endReported) {
      shortRead = true;
      Report(DamageEntry::Kind::kCut, "samples", "samples", lv.numSamples, held, countAt);
      endReported = true;
    }
    // Cut to the samples the file holds; the bytes of a sample cut short
    // stay in the sample data.
    lv.numSamples = held;
  }
}

}  // namespace ruvik
