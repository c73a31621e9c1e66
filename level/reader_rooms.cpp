// Reading the rooms of every generation.
#include "level/reader_internal.h"

namespace ruvik {

void LevelReader::Rooms() {
  section = "rooms";
  const uint32_t countAt = f->Position();
  // TRC stores the room count in 32 bits and only its low 16 bits are used; the other generations
  // store 16 bits.
  const uint32_t count = code == kTRC ? Get<uint32_t>() & 0xFFFF : Get<uint16_t>();
  Note("rooms", countAt, 2);
  // Rooms are created one by one while they begin before the end of the
  // file; the count is cut to those.
  lv.SetRoomCount(0);
  double sum = 0;
  for (uint32_t k = 0; k < count; ++k) {
    // The file ends before room k begins: the cut is reported as count stated against k read, and
    // endReported stops later checks from reporting the zeros of cut records. With a count of 10
    // and a file ending after room 7, the report gives 10 against 7 and lv.rooms keeps 7 rooms.
    if (f->Remaining() == 0) {
      shortRead = endReported = true;
      Report(DamageEntry::Kind::kCut, "rooms", "rooms", count, k, countAt);
      break;
    }
    Check(1, sizeof(troom), "room");
    lv.rooms.emplace_back();
    // roomsAt grows with lv.rooms, so index k names the same room in both; Room and TrcRoom write
    // their record offsets to roomsAt.back().
    roomsAt.emplace_back();
    lv.numRooms = static_cast<uint16_t>(lv.rooms.size());
    const std::string name = "room " + std::to_string(k);
    // Room reads section by reference as its name, so section must hold "room k" before the call.
    section = name;
    if (code == kTRC) {
      TrcRoom(lv.rooms.back(), name);
    } else {
      Room(lv.rooms.back());
    }
    // Each room adds 30 / count to the gauge, taking it from 50 toward 80. With 3 rooms it reads
    // 60, 70, 80. The sum is a double so that small steps still add up when count is large.
    sum += 30.0 / count;
    lv.SetGauge(50 + static_cast<int>(sum));
  }
  // Set to 80 also when the loop stopped early at a cut.
  lv.SetGauge(80);
}

void LevelReader::Room(troom& r) {
  const std::string& name = section;
  // start is kept so the data size field can be located at start + 16, after the four 32-bit
  // coordinates.
  const uint32_t start = f->Position();
  r.x = Get<int32_t>();
  r.z = Get<int32_t>();
  r.yBottom = Get<int32_t>();
  r.yTop = Get<int32_t>();
  r.numDataWords = Get<uint32_t>();

  const bool tr1 = code <= kTR1Addon;
  // A 16-bit count of the room, cut to what the file holds.
  // More geometry than any game room holds marks a layout no game uses.
  auto count16 = [&](uint64_t fileBytes, const char* what, uint32_t capacity = 0xFFFF) {
    // Reads the stated 16-bit count and notes it, flags overCapacity above capacity, then lets Fit
    // cut it to the records of fileBytes each that the file still holds. capacity defaults to
    // 0xFFFF, which a 16-bit count cannot exceed, so only vertices, rectangles and triangles can
    // raise the flag here.
    const uint32_t at = f->Position();
    const uint16_t stated = Get<uint16_t>();
    Note(name + " " + what, at, 2);
    if (stated > capacity) overCapacity = true;
    return static_cast<uint16_t>(Fit(stated, fileBytes, name + " " + what, at));
  };
  uint16_t n = count16(tr1 ? 8 : 12, "vertices", kMaxRoomVertices);
  Check(n, 48, "room vertex");
  // Both vertex forms are sized to n, since the loops below fill one from the other.
  r.SetVertexCount(n);
  if (tr1) {
    Records(r.vertices8);
    for (size_t i = 0; i < n; ++i) {
      const RoomVertex8& a = r.vertices8[i];
      // TR1 vertices are widened to the 12-byte form with fixed attribute and second-lighting
      // words, so vertices12 always holds the room whatever the generation.
      r.vertices12[i] = RoomVertex12{a.x, a.y, a.z, a.lighting, 0x0010, 0x3DEF};
    }
  } else {
    Records(r.vertices12);
    for (size_t i = 0; i < n; ++i) {
      const RoomVertex12& a = r.vertices12[i];
      // Later generations are narrowed to the 8-byte form, keeping only lighting1.
      r.vertices8[i] = RoomVertex8{a.x, a.y, a.z, a.lighting1};
    }
  }

  n = count16(10, "rectangles", kMaxRoomRectangles);
  Check(n, 22, "room rectangle");
  r.SetRectangleCount(n);
  // RoomReferences uses this offset to place a bad vertex at rectangles + 10 * i + 2 * j.
  roomsAt.back().rectangles = f->Position();
  Records(r.rectangles10);
  // Only the 10 bytes on file are copied into each 12-byte record; the effects word keeps what
  // SetRectangleCount gave it.
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.rectangles12[i], &r.rectangles10[i], 10);

  n = count16(8, "triangles", kMaxRoomTriangles);
  Check(n, 18, "room triangle");
  r.SetTriangleCount(n);
  roomsAt.back().triangles = f->Position();
  Records(r.triangles8);
  for (size_t i = 0; i < n; ++i) std::memcpy(&r.triangles10[i], &r.triangles8[i], 8);

  n = count16(4, "sprites");
  Check(n, 4, "room sprite");
  r.SetSpriteCount(n);
  roomsAt.back().sprites = f->Position();
  Records(r.sprites);

  // The games read the room's geometry by its data size: one that
  // disagrees with the records is reported (and kept on an unedited save).
  Note(name + " data size", start + 16, 4);
  // Counts 16-bit words: the records' bytes plus 8 for the four count words read between them. A
  // TR1 room with 10 vertices, 5 rectangles, 2 triangles and no sprites gives (80 + 50 + 16 + 0 +
  // 8) / 2 = 77.
  r.dataWordsFromRecords = (r.numVertices * (tr1 ? 8u : 12u) + r.numRectangles * 10u +
                            r.numTriangles * 8u + r.numSprites * 4u + 8) /
                           2;
  // Skipped once the end is reported, since a cut file makes the records' counts disagree anyway.
  if (r.numDataWords != r.dataWordsFromRecords && !endReported) {
    shortRead = true;
    Report(DamageEntry::Kind::kMismatch, name + " data size", "words", r.numDataWords,
           r.dataWordsFromRecords, start + 16);
  }

  n = count16(32, "portals");
  Check(n, 32, "portal");
  r.SetPortalCount(n);
  roomsAt.back().portals = f->Position();
  Records(r.portals);

  Sectors(r, name);

  Raw(r.ambient1, 2);
  // From TR2 on a second ambient word follows, and only the kTR2 and kTR2Trg codes add a light
  // mode word.
  if (code >= kTR2) r.ambient2 = Get<uint16_t>();
  if (code == kTR2 || code == kTR2Trg) r.lightMode = Get<uint16_t>();

  // A light record is 18 bytes in the TR1 family, 46 in TR4 and 24 otherwise.
  n = count16(tr1 ? 18 : code == kTR4 ? 46 : 24, "lights");
  Check(n, 176, "room light");
  r.SetLightCount(n);
  if (tr1) {
    Records(r.lights18);
  } else if (code == kTR4) {
    Records(r.lights46);
  } else {
    Records(r.lights24);
  }

  n = count16(tr1 ? 18 : 20, "statics");
  Check(n, 38, "room static");
  r.SetStaticCount(n);
  if (tr1) {
    Records(r.statics18);
  } else {
    Records(r.statics20);
  }

  r.alternateRoom = Get<int16_t>();
  r.flags = Get<uint16_t>();
  // TR3 and TR4 end the room with two raw water and reverb bytes and a one-byte alternate group.
  if (code == kTR3 || code == kTR4) {
    Raw(r.waterReverb, 2);
    r.alternateGroup = Get<uint8_t>();
  }
}

void LevelReader::Sectors(troom& r, const std::string& name) {
  // Column by column (nz sectors each); columns the file does not reach are
  // not created.
  const uint32_t at = f->Position();
  const uint16_t nz = Get<uint16_t>();
  uint16_t nx = Get<uint16_t>();
  Note(name + " sector rows", at, 2);
  Note(name + " sector columns", at + 2, 2);
  // The product is taken in 32 bits, which two 16-bit factors cannot overflow.
  if (uint32_t(nz) * nx > kMaxPlausibleSectors) overCapacity = true;
  // A column of zero sectors takes no bytes, so nx is kept as stated and the grid stays empty.
  if (nz != 0) {
    // A column is nz sectors of 8 bytes, so only whole columns are kept: with nz 4, each kept
    // column takes 32 bytes of what remains.
    const uint64_t columns = Fit(nx, uint64_t(nz) * 8, name + " sector columns", at);
    nx = static_cast<uint16_t>(columns);
  }
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  // RoomReferences places a bad sector at sectors + 8 * i.
  roomsAt.back().sectors = f->Position();
  Records(r.sectors);
}

void LevelReader::TrcRoom(troom& r, const std::string& name) {
  const uint32_t start = f->Position();
  // The 216-byte header is read whole into a zeroed buffer, kept as is in trcHead, and its fields
  // are taken from fixed offsets.
  uint8_t head[216] = {};
  Raw(head, sizeof head);
  r.trcHead.assign(head, head + sizeof head);
  // memcpy reads unaligned words from the byte buffer without casting pointers.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, head + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, head + at, 2);
    return v;
  };
  r.roomDataSize = u32(4);
  r.endSDOffset = u32(12);
  r.startSDOffset = u32(16);
  r.separator1 = u32(20);
  r.endPortalOffset = u32(24);
  r.x = static_cast<int32_t>(u32(28));
  r.roomY = static_cast<int32_t>(u32(32));
  r.z = static_cast<int32_t>(u32(36));
  r.yBottom = static_cast<int32_t>(u32(40));
  r.yTop = static_cast<int32_t>(u32(44));
  uint16_t nz = u16(48), nx = u16(50);
  r.roomColour = u32(52);
  uint16_t lights = u16(56), statics = u16(58);
  std::memcpy(r.reverbWater, head + 60, 4);
  r.filler1 = u32(64);
  r.filler2 = u32(68);
  r.alternateRoom = static_cast<int16_t>(u16(84));
  r.flags = u16(86);
  std::memcpy(r.trcFlagsTail, head + 88, 2);
  std::memcpy(r.roomPosBlock, head + 104, 16);
  r.nullRoomMarker = u32(136);
  r.numRoomTriangles = u32(144);
  r.numRoomRectangles = u32(148);
  r.separator2 = u32(152);
  r.lightDataSize = u32(156);
  r.numLights2 = u32(160);
  uint32_t fogBulbs = u32(164);
  r.roomYTop = u32(168);
  r.roomYBottom = u32(172);
  uint32_t layerCount = u32(176);
  r.layerOffset = u32(180);
  r.verticesOffset = u32(184);
  r.polyOffset = u32(188);
  r.polyOffset2 = u32(192);
  r.vertexDataSize = u32(196);
  // The data size at header offset 4 counts the bytes after the first 8, so the room ends at start
  // + 8 + roomDataSize.
  const uint64_t end = uint64_t(start) + 8 + r.roomDataSize;
  const uint32_t a = start + 216;
  // Position relative to the end of the header, clamped at zero when the file position has not
  // reached it.
  auto offset = [&] { return f->Position() - std::min(a, f->Position()); };

  Note(name + " sector rows", start + 48, 2);
  Note(name + " sector columns", start + 50, 2);
  Note(name + " lights", start + 56, 2);
  Note(name + " statics", start + 58, 2);
  Note(name + " fog bulbs", start + 164, 4);
  Note(name + " layers", start + 176, 4);
  lights = static_cast<uint16_t>(Fit(lights, 88, name + " lights", start + 56));
  Check(lights, 176, "room light");
  r.SetLightCount(lights);
  Records(r.lights88);
  fogBulbs = static_cast<uint32_t>(Fit(fogBulbs, 36, name + " fog bulbs", start + 164));
  Check(fogBulbs, 36, "fog bulb");
  r.SetFogBulbCount(fogBulbs);
  Records(r.fogBulbs);
  // trcLayoutAsRead holds block offsets relative to a: 1 after lights and fog bulbs, 0 after
  // sectors, 2 after portals, 3 after statics, 5 and 6 after the layer records, 4 after the
  // polygons; 7 holds the length of the vertex block.
  r.trcLayoutAsRead[1] = offset();
  if (uint32_t(nz) * nx > kMaxPlausibleSectors || layerCount > 0xFFFF) overCapacity = true;
  if (nz != 0)
    nx = static_cast<uint16_t>(Fit(nx, uint64_t(nz) * 8, name + " sector columns", start + 48));
  Check(uint64_t(nz) * nx, 8, "sector");
  r.SetSectorCount(nz, nx);
  roomsAt.back().sectors = f->Position();
  Records(r.sectors);
  r.trcLayoutAsRead[0] = offset();
  // Unlike lights and statics, whose counts sit in the header, the portal count is read in line;
  // section is set back to the room name after Count32.
  const uint16_t portals =
      static_cast<uint16_t>(Count32<uint16_t>(32, (name + " portals").c_str()));
  section = name;
  Check(portals, 32, "portal");
  r.SetPortalCount(portals);
  roomsAt.back().portals = f->Position();
  Records(r.portals);
  // A 16-bit separator after the portals is kept as read.
  r.portalSeparator = Get<uint16_t>();
  r.trcLayoutAsRead[2] = offset();
  statics = static_cast<uint16_t>(Fit(statics, 20, name + " statics", start + 58));
  Check(statics, 38, "room static");
  r.SetStaticCount(statics);
  Records(r.statics20);
  r.trcLayoutAsRead[3] = offset();

  // A TRC room holds its geometry in layers, so the TR1-TR4 counts are zeroed; RoomReferences
  // skips the geometry check for TRC rooms.
  r.SetVertexCount(0);
  r.SetRectangleCount(0);
  r.SetTriangleCount(0);
  r.SetSpriteCount(0);
  layerCount = static_cast<uint32_t>(Fit(layerCount, 56, name + " layers", start + 176));
  Check(layerCount, 56 + 3 * sizeof(std::vector<int>), "room layer");
  r.SetLayerCount(static_cast<int32_t>(layerCount));
  Records(r.layers);
  r.trcLayoutAsRead[5] = r.trcLayoutAsRead[6] = offset();
  uint32_t triangleSum = 0;
  // Each layer's rectangles (12 bytes) and then its triangles (10 bytes) follow in layer order;
  // every layer's vertices come after all polygons.
  for (size_t k = 0; k < r.layers.size(); ++k) {
    RoomLayer& layer = r.layers[k];
    const std::string layerName = name + " layer " + std::to_string(k);
    // The layer records start at offset 3 after a and are 56 bytes each; the vertex count sits at
    // +0 and the rectangle and triangle counts at +6 and +8, as in RoomLayer.
    const uint64_t layerAt = a + r.trcLayoutAsRead[3] + 56 * k;
    Note(layerName + " vertices", layerAt, 4);
    Note(layerName + " rectangles", layerAt + 6, 2);
    Note(layerName + " triangles", layerAt + 8, 2);
    layer.numRectangles = static_cast<uint16_t>(
        Fit(layer.numRectangles, 12, layerName + " rectangles", a + r.trcLayoutAsRead[3] + 56 * k));
    Check(layer.numRectangles, 12, "layer rectangle");
    r.layerBlocks.rectangles[k].resize(layer.numRectangles);
    Records(r.layerBlocks.rectangles[k]);
    layer.numTriangles = static_cast<uint16_t>(
        Fit(layer.numTriangles, 10, layerName + " triangles", a + r.trcLayoutAsRead[3] + 56 * k));
    Check(layer.numTriangles, 10, "layer triangle");
    r.layerBlocks.triangles[k].resize(layer.numTriangles);
    triangleSum += layer.numTriangles;
    Records(r.layerBlocks.triangles[k]);
  }
  // Triangles are 10 bytes and rectangles 12, so an odd total of triangles leaves the polygon
  // block 2 bytes off a multiple of 4; three triangles, for example, take 30 bytes, and a padding
  // word follows.
  if (triangleSum & 1) r.polygonPadding = Get<uint16_t>();
  r.trcLayoutAsRead[4] = offset();
  for (size_t k = 0; k < r.layers.size(); ++k) {
    RoomLayer& layer = r.layers[k];
    // Only the low 16 bits of the 32-bit vertex count are fitted; numVertices is rewritten only
    // when the fit cut it, so otherwise its upper bits are kept.
    const uint16_t stated = static_cast<uint16_t>(layer.numVertices & 0xFFFF);
    const uint16_t vertices =
        static_cast<uint16_t>(Fit(stated, 28, name + " layer " + std::to_string(k) + " vertices",
                                  a + r.trcLayoutAsRead[3] + 56 * k));
    if (vertices != stated) layer.numVertices = vertices;
    Check(vertices, 28, "layer vertex");
    r.layerBlocks.vertices[k].resize(vertices);
    Records(r.layerBlocks.vertices[k]);
  }
  r.trcLayoutAsRead[7] = offset() - r.trcLayoutAsRead[4];
  // A copy of the layer records as read, taken before MergeTrcLayers and PatchFirstTrcLayer are
  // called.
  r.layersAsRead = r.layers;
  lv.MergeTrcLayers(r);
  PatchFirstTrcLayer(r);
  r.geometryHash = RoomGeometryHash(r);

  const uint32_t contentEnd = f->Position();
  // Negative when the content ran past the room's stated end.
  r.trailingBytes = static_cast<int32_t>(static_cast<int64_t>(end) - contentEnd);
  // A stated end past the file is a cut, reported once. Content past the stated end is an overlap:
  // with start 5000 and roomDataSize 1000 the end is 6008, and content ending at 6010 reports 1000
  // against 1002. More than kTrcRoomEndSeparator bytes left over is a mismatch.
  if (end > f->Size()) {
    shortRead = true;
    if (!endReported) {
      Report(DamageEntry::Kind::kCut, name, "bytes", 8 + uint64_t(r.roomDataSize),
             f->Size() - start, start);
    }
    endReported = true;
  } else if (end < contentEnd) {
    shortRead = true;
    Report(DamageEntry::Kind::kRoomOverlap, name, "bytes", r.roomDataSize, contentEnd - start - 8,
           start);
  } else if (end > contentEnd + kTrcRoomEndSeparator) {
    // The layers end well before the room does: a layer's counts, or the
    // layer count, disagree with the room's data.
    shortRead = true;
    Report(DamageEntry::Kind::kMismatch, name + " data size", "bytes", r.roomDataSize,
           contentEnd - start - 8, start + 4);
  }
  if (end > contentEnd) {
    // Bytes between the content and the stated end, clamped to the file, are kept in trailing.
    r.trailing.assign(f->Data() + contentEnd, f->Data() + std::min<uint64_t>(end, f->Size()));
  }
  // The next room starts at the stated end, even when that moves back over bytes the content
  // already read.
  f->Seek(static_cast<uint32_t>(std::min<uint64_t>(end, f->Size())));
}

}  // namespace ruvik
