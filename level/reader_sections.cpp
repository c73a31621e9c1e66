// Reading the level sections after the rooms.
#include "level/reader_internal.h"

namespace ruvik {

namespace {

// TR4 sound map sizes: retail levels, level-editor built levels.
constexpr uint32_t kTr4SoundMapSizes[] = {740, 2048};

// Reads without moving the file position; ok is only ever cleared, so one overrun spoils the whole
// chain it is shared by.
uint32_t PeekLE32(const TZfile& f, uint64_t at, bool& ok) {
  if (at + 4 > f.Size()) {
    ok = false;
    return 0;
  }
  uint32_t v;
  std::memcpy(&v, f.Data() + at, 4);
  return v;
}

}  // namespace

uint32_t LevelReader::Tr4SoundMapSize() {
  // The sound map is followed by the sound details and the sample indices,
  // which end the level data (but for a short tail). Of the sizes whose
  // chain fits, the one that leaves the shortest tail wins, then one whose
  // sample index count matches the samples, then the retail size. A saved
  // level ends its chain where it was read, so a reload takes the same size.
  const uint64_t at = f->Position();
  // With no chain fitting, the retail size is returned.
  uint32_t best = kTr4SoundMapSizes[0];
  uint64_t bestTail = UINT64_MAX;
  bool bestMatch = false;
  for (uint32_t size : kTr4SoundMapSizes) {
    bool ok = true;
    // The chain is a detail count at at + size, 8 bytes per detail, then an index count, 4 bytes
    // per index. With at 1000, size 740 and 100 details, indicesAt is 1000 + 740 + 4 + 800 = 2544;
    // with 50 indices the end is 2548 + 200 = 2748.
    const uint64_t details = PeekLE32(*f, at + size, ok);
    const uint64_t indicesAt = at + size + 4 + details * 8;
    const uint64_t indices = PeekLE32(*f, indicesAt, ok);
    const uint64_t end = indicesAt + 4 + indices * 4;
    if (!ok || end > f->Size()) continue;
    const uint64_t tail = f->Size() - end;
    const bool match = indices == lv.numSamples;
    // The comparison is strict, so on a full tie the earlier size in the table, the retail one,
    // stays.
    if (tail < bestTail || (tail == bestTail && match && !bestMatch)) {
      best = size;
      bestTail = tail;
      bestMatch = match;
    }
  }
  return best;
}

void LevelReader::Sections() {
  Ttrlevel& l = lv;
  Section32(l.floorData, &Ttrlevel::SetFloorDataCount, "floor data");
  Section32(l.meshData, &Ttrlevel::SetMeshDataCount, "mesh data");
  Section32(l.meshPointers, &Ttrlevel::SetMeshPointerCount, "mesh pointers");

  {
    // From TR4 on animations are 40 bytes on file. Earlier ones are 32, read as two 16-byte halves
    // into bytes 0-15 and 24-39 of the 40-byte record, so bytes 16-23 keep what SetAnimationCount
    // gave them.
    const bool long40 = code >= kTR4;
    const uint64_t n = Count32<uint32_t>(long40 ? 40 : 32, "animations");
    Check(n, 40, "animation");
    l.SetAnimationCount(static_cast<int32_t>(n));
    if (long40) {
      Records(l.animations);
    } else {
      for (Animation& a : l.animations) {
        Raw(a.raw, 16);
        Raw(a.raw + 24, 16);
      }
    }
  }
  Section32(l.stateChanges, &Ttrlevel::SetStateChangeCount, "state changes");
  Section32(l.animDispatches, &Ttrlevel::SetAnimDispatchCount, "anim dispatches");
  Section32(l.animCommands, &Ttrlevel::SetAnimCommandCount, "anim commands");
  Section32(l.meshTrees, &Ttrlevel::SetMeshTreeCount, "mesh trees");
  Section32(l.frames, &Ttrlevel::SetFrameCount, "frames");
  // TRC moveables carry two extra bytes, 20 in all; the others are 18.
  Section32(l.moveables, &Ttrlevel::SetMoveableCount, "moveables", code == kTRC ? 20 : 18);
  Section32(l.staticMeshes, &Ttrlevel::SetStaticMeshCount, "static meshes");

  auto objectTextures = [&] {
    // On file an object texture is 20 bytes, 38 in TR4 (adding flags and 16 source bytes) and 40
    // in TRC (adding a filler word).
    const uint64_t n = Count32<uint32_t>(code == kTRC   ? 40
                                         : code == kTR4 ? 38
                                                        : 20,
                                         "object textures");
    Check(n, sizeof(ObjectTexture), "object texture");
    l.SetObjectTextureCount(static_cast<int32_t>(n));
    for (ObjectTexture& t : l.objectTextures) {
      t.attribute = Get<uint16_t>();
      t.textile = Get<uint16_t>();
      if (code >= kTR4) t.flags = Get<uint16_t>();
      Raw(t.corners, 16);
      // AnimRange is not on file; it starts at 0 for every texture read.
      t.AnimRange = 0;
      if (code >= kTR4) Raw(t.sourceWords, 16);
      if (code == kTRC) t.trcFiller = Get<uint16_t>();
    }
  };
  // Up to the TR2 family object textures come before the sprite textures; from TR3 on they follow
  // the animated textures.
  if (code <= kTR2Trg) objectTextures();
  section = "sprite marker";
  // A 3-byte marker in TR4 and a 4-byte one in TRC precede the sprite textures and are kept raw.
  if (code == kTR4) Raw(l.sprMarker, 3);
  if (code == kTRC) Raw(l.sprMarker, 4);
  Section32(l.spriteTextures, &Ttrlevel::SetSpriteTextureCount, "sprite textures");
  Section32(l.spriteSequences, &Ttrlevel::SetSpriteSequenceCount, "sprite sequences");
  section = "palette";
  // kTR1Addon keeps its palette here; kTR1 keeps it after the items.
  if (code == kTR1Addon) Raw(l.Palette, sizeof l.Palette);
  Section32(l.cameras, &Ttrlevel::SetCameraCount, "cameras");
  if (code >= kTR4) Section32(l.flybyCameras, &Ttrlevel::SetFlybyCameraCount, "flyby cameras");
  Section32(l.soundSources, &Ttrlevel::SetSoundSourceCount, "sound sources");
  {
    const bool tr1 = code <= kTR1Addon;
    // Boxes are 20 bytes in the TR1 family and 8 later.
    const uint64_t n = Count32<uint32_t>(tr1 ? 20 : 8, "boxes");
    // The box count also sizes the zone arrays: six or ten words per box.
    Check(n, 28 + 20, "box");
    l.SetBoxCount(static_cast<int32_t>(n));
    if (tr1) {
      Records(l.boxes1);
    } else {
      Records(l.boxes2);
    }
    const uint32_t overlapsAt = f->Position();
    Section32(l.overlaps, &Ttrlevel::SetOverlapCount, "overlaps");
    // Each box's overlap list ends with a word that has the top bit set, so
    // the last overlap of a level does.
    if (!l.overlaps.empty() && !(l.overlaps.back() & 0x8000) && !endReported) {
      shortRead = true;
      Report(DamageEntry::Kind::kUnterminated, "overlaps", "overlaps", l.overlaps.size(),
             l.overlaps.back(), overlapsAt);
    }
    // Every zone array is sized to the box count.
    l.SetZoneCount(l.numBoxes);
    section = "zones";
    // The TR1 family stores six zone arrays, read into slots 0, 1, 4, 5, 6 and 9; the others keep
    // what SetZoneCount gave them, while later generations read all ten.
    static constexpr int kTr1Zones[] = {0, 1, 4, 5, 6, 9};
    if (tr1) {
      for (int z : kTr1Zones) Records(l.zones[z]);
    } else {
      for (auto& z : l.zones) Records(z);
    }
  }
  Section32(l.animatedTextures, &Ttrlevel::SetAnimatedTextureCount, "animated textures");
  l.SetGauge(85);
  section = "texture marker";
  if (code == kTR4) Raw(l.texMarker, 4);
  if (code == kTRC) Raw(l.texMarker, 5);
  if (code >= kTR3) objectTextures();
  l.SetGauge(90);

  {
    const bool tr1 = code <= kTR1Addon;
    const uint64_t n = Count32<uint32_t>(tr1 ? 22 : 24, "items");
    Check(n, 46, "item");
    l.SetItemCount(static_cast<int32_t>(n));
    if (tr1) {
      Records(l.items1);
      l.SyncItemsFrom1();
    } else {
      Records(l.items2);
      l.SyncItemsFrom2();
    }
  }
  section = "light map";
  if (code <= kTR3) Raw(l.LightMap, sizeof l.LightMap);
  section = "palette";
  if (code == kTR1) Raw(l.Palette, sizeof l.Palette);
  // Up to TR3 this slot holds 16-bit counted cinematic frames of 16 bytes, sized through
  // SetAiObjectCount like the AI objects of later generations.
  if (code <= kTR3) {
    const uint64_t n = Count32<uint16_t>(16, "cinematic frames");
    Check(n, 16, "cinematic frame");
    l.SetAiObjectCount(n);
    Records(l.cinematicFrames);
  } else {
    Section32(l.aiObjects, &Ttrlevel::SetAiObjectCount, "AI objects");
  }
  {
    // Demo data is a 16-bit count of single bytes.
    const uint64_t n = Count32<uint16_t>(1, "demo data");
    l.SetDemoDataCount(static_cast<int32_t>(n));
    Records(l.demoData);
  }
  // The sound map is 512 bytes in the TR1 family, 900 in TRC and 740 otherwise; TR4 picks its size
  // from the chain that follows.
  uint32_t mapSize = code <= kTR1Addon ? 512 : code == kTRC ? 900 : 740;
  if (code == kTR4) mapSize = Tr4SoundMapSize();
  section = "sound map";
  l.SoundMap.assign(mapSize, 0);
  Raw(l.SoundMap.data(), mapSize);
  Section32(l.soundDetails, &Ttrlevel::SetSoundDetailCount, "sound details");
  // Only the TR1 family stores sample data in the level, as a 32-bit byte count and the bytes.
  if (code <= kTR1Addon) {
    const uint64_t n = Count32<uint32_t>(1, "sample data");
    Check(n, 1, "sample data");
    l.sampleDataSize = n;
    l.SampleData.assign(n, 0);
    Raw(l.SampleData.data(), n);
  }
  Section32(l.sampleIndices, &Ttrlevel::SetSampleIndexCount, "sample indices");
}

void LevelReader::LevelDataEnd() {
  if (code == kTRC) {
    // The sections end a few 0xCD separator bytes before the stated end of
    // the level data; the samples follow it.
    const uint32_t end = f->Position();
    // Clamped so the reads below stay within the file.
    const uint32_t sound = std::min(soundPosition, f->Size());
    // The level data size sits 8 bytes before the level data, and the compressed size 4 bytes
    // after it.
    const uint32_t sizeAt = levelDataAt - 8;
    bool sizeAgrees = true;
    // The samples start past the file, which is a cut; otherwise the gap up to the samples must
    // hold at least kTrcSeparatorBytes bytes, each 0xCD, or the stated size is reported as
    // disagreeing.
    if (soundPosition > f->Size()) {
      shortRead = true;
      if (!endReported) {
        Report(DamageEntry::Kind::kCut, "level data", "bytes", lv.levelDataSize,
               f->Size() - std::min(f->Size(), levelDataAt), levelDataAt);
      }
      endReported = true;
    } else if (end + kTrcSeparatorBytes > soundPosition ||
               std::any_of(f->Data() + end, f->Data() + sound,
                           [](uint8_t b) { return b != 0xCD; })) {
      shortRead = true;
      sizeAgrees = false;
      Report(DamageEntry::Kind::kMismatch, "level data size", "bytes", lv.levelDataSize,
             end - levelDataAt, sizeAt);
    }
    // The compressed size is compared only once the size itself agreed and the file is not cut.
    if (sizeAgrees && lv.levelDataSizeCompressedKept && !endReported) {
      Report(DamageEntry::Kind::kFieldsDisagree, "level data size compressed", "bytes",
             lv.levelDataSizeCompressed, lv.levelDataSize, sizeAt + 4);
    }
    section = "samples";
    // The bytes between the sections and the samples are kept as read; the range is empty when the
    // sections ran past the samples.
    lv.trcPadding.assign(f->Data() + std::min(end, sound), f->Data() + sound);
    // Too few separator bytes (reported above): a save writes the four the
    // games write.
    if (lv.trcPadding.size() < kTrcSeparatorBytes) lv.trcPadding.assign(kTrcSeparatorBytes, 0xCD);
    f->Seek(sound);
    const uint32_t countAt = f->Position();
    lv.numSamples = Get<uint32_t>();
    // The count is read in any case, but samples are read only when they start within the file.
    if (soundPosition <= f->Size()) Samples(countAt);
    f->Seek(f->Size());
  } else if (code == kTR4) {
    const uint32_t at = f->Position();
    const uint32_t tail = f->Remaining();
    lv.levelDataTail.assign(f->Data() + at, f->Data() + f->Size());
    f->Seek(f->Size());
    // The tail is padding only when it is empty or exactly kTr4LevelDataPadding bytes, all zero;
    // it is kept in levelDataTail either way.
    const bool padding = (tail == 0 || tail == kTr4LevelDataPadding) &&
                         std::all_of(lv.levelDataTail.begin(), lv.levelDataTail.end(),
                                     [](uint8_t b) { return b == 0; });
    if (!padding && !endReported) {
      shortRead = true;
      Report(DamageEntry::Kind::kUnexplainedBytes, "level data", "bytes", 0, tail, at);
    }
  } else if (f->Remaining() > 0) {
    // Left-over bytes in other generations are reported, but shortRead is not set.
    Report(DamageEntry::Kind::kExtraBytes, "end of the file", "bytes", 0, f->Remaining(),
           f->Position());
  }
}

}  // namespace ruvik
