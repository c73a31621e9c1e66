// The level model: one open level of any of the five game generations.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "level/damage.h"
#include "level/records.h"
#include "level/zfile.h"

namespace ruvik {

// Progress of long steps, 0..100. The window connects it to its progress bar.
class LevelProgress {
 public:
  virtual ~LevelProgress() = default;
  virtual void SetProgress(int percent) = 0;
};

// A level file that cannot be read: garbage counts, no known layout.
class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Generation codes.
enum : int32_t {
  kTR1 = 1,
  kTR1Addon = 2,
  kTR2 = 3,
  kTR2Trg = 4,
  kTR3 = 5,
  kTR4 = 6,
  kTRC = 7,
};

// Signatures at offset 0.
enum : uint32_t {
  kSigTR1 = 0x00000020,
  kSigTR2 = 0x0000002D,
  kSigTR3a = 0xFF180038,
  kSigTR3b = 0xFF080038,
  kSigTR4 = 0x00345254,
  kSigTR4b = 0xFFFFFFF0,
};

bool IsKnownSignature(uint32_t signature);
// Generation code from the signature and the file name (0 for an unknown signature).
int32_t DecideLevelVersion(uint32_t signature, const std::string& fileName);
// Why the file is not taken for a level (Load status 2), in plain words:
// "the file is empty", too short, or an unrecognised signature.
std::string NotALevelMessage(const std::string& fileName);
// "TR1", "TR2", "TR3", "TR4" or "TRC" for a generation code, "" for 0.
const char* GameName(int32_t levelVersion);

// Room capacities that bound what a TRC layer merge produces.
constexpr int kMaxRoomVertices = 1500;
constexpr int kMaxRoomRectangles = 2000;
constexpr int kMaxRoomTriangles = 1250;

// The TRC geometry of one room as read, layer by layer.
struct ttr5_layers {
  int32_t numLayers = 0;
  std::vector<std::vector<RoomVertex28>> vertices;
  std::vector<std::vector<RoomRect12>> rectangles;
  std::vector<std::vector<RoomTri10>> triangles;
};

struct troom {
  int32_t x = 0, z = 0, yBottom = 0, yTop = 0;
  uint32_t numDataWords = 0;
  // TR1-TR4: the data size its records took when read (0: not read from a
  // file). While the records still take that size, the writer writes
  // `numDataWords` as read, even when the file's value disagreed.
  uint32_t dataWordsFromRecords = 0;

  int32_t numLayers = 0;
  std::vector<RoomLayer> layers;
  ttr5_layers layerBlocks;

  uint16_t numVertices = 0;
  std::vector<RoomVertex8> vertices8;
  std::vector<RoomVertex12> vertices12;
  std::vector<RoomVertex28> vertices28;

  uint16_t numRectangles = 0;
  std::vector<RoomRect10> rectangles10;
  std::vector<RoomRect12> rectangles12;

  uint16_t numTriangles = 0;
  std::vector<RoomTri8> triangles8;
  std::vector<RoomTri10> triangles10;

  uint16_t numSprites = 0;
  std::vector<RoomSprite> sprites;

  uint32_t numFogBulbs = 0;
  std::vector<FogBulb> fogBulbs;

  // TRC room header, kept raw for writing.
  uint32_t roomDataSize = 0, endSDOffset = 0, startSDOffset = 0, separator1 = 0,
           endPortalOffset = 0;
  int32_t roomY = 0;
  uint32_t roomColour = 0;
  uint8_t reverbWater[4] = {};
  uint32_t filler1 = 0, filler2 = 0;
  uint8_t roomPosBlock[16] = {};
  uint32_t nullRoomMarker = 0, numRoomTriangles = 0, numRoomRectangles = 0, separator2 = 0;
  uint32_t lightDataSize = 0, numLights2 = 0;
  uint32_t roomYTop = 0, roomYBottom = 0;  // raw 32-bit words; the games store floats here
  uint32_t layerOffset = 0, verticesOffset = 0, polyOffset = 0, polyOffset2 = 0, vertexDataSize = 0;
  int32_t trailingBytes = 0;
  // The TRC room as read, so that an unchanged room is written back as it
  // was: its 216-byte head (empty for a room not read from a file), its
  // layer records before the patch of the first one, the 2-byte words after
  // the portals and after an odd number of triangles, the bytes between its
  // last vertex and its stated end, the layout offsets its records gave, and
  // a hash of the merged geometry (a changed one is written as one layer).
  Bytes trcHead;
  std::vector<RoomLayer> layersAsRead;
  uint16_t portalSeparator = 0xCDCD, polygonPadding = 0xCDCD;
  Bytes trailing;
  std::array<uint32_t, 8> trcLayoutAsRead{};
  uint64_t geometryHash = 0;

  uint16_t numPortals = 0;
  std::vector<Portal> portals;

  uint16_t numZSectors = 0, numXSectors = 0;
  std::vector<Sector> sectors;

  uint8_t ambient1[2] = {};
  uint16_t ambient2 = 0;
  uint16_t lightMode = 0;

  uint16_t numLights = 0;
  std::vector<RoomLight18> lights18;
  std::vector<RoomLight24> lights24;
  std::vector<RoomLight46> lights46;
  std::vector<RoomLight88> lights88;

  uint16_t numStatics = 0;
  std::vector<RoomStatic18> statics18;
  std::vector<RoomStatic20> statics20;

  int16_t alternateRoom = -1;
  uint16_t flags = 0;
  uint8_t waterReverb[2] = {};
  uint8_t alternateGroup = 0;
  uint8_t trcFlagsTail[2] = {};

  // Sizing of the room arrays: every form of one kind is sized together,
  // keeping existing elements and zero-filling new ones.
  void SetVertexCount(uint16_t n);
  void SetRectangleCount(uint16_t n);
  void SetTriangleCount(uint16_t n);
  void SetSpriteCount(uint16_t n);
  void SetFogBulbCount(uint32_t n);
  void SetPortalCount(uint16_t n);
  void SetSectorCount(uint16_t nz, uint16_t nx);
  void SetLightCount(uint16_t n);
  void SetStaticCount(uint16_t n);
  void SetLayerCount(int32_t n);
};

// A hash of a room's merged geometry (vertices, rectangles, triangles, sprites).
uint64_t RoomGeometryHash(const troom& room);

// The first layer of a TRC room carries the whole room's bounding box and
// three fixed words; the writer writes it back as the room's one layer.
void PatchFirstTrcLayer(troom& room);

class Ttrlevel {
 public:
  Ttrlevel() = default;
  Ttrlevel(const Ttrlevel&) = delete;
  Ttrlevel& operator=(const Ttrlevel&) = delete;
  Ttrlevel(Ttrlevel&&) = default;
  Ttrlevel& operator=(Ttrlevel&&) = default;

  // 0 loaded, 1 no such file, 2 unrecognised signature. A file that follows
  // no known layout raises LevelError, one that cannot be read (a folder, no
  // permission) FileError; in every failure the level held before stays
  // intact. A level that loads from an incomplete or damaged file holds what
  // the file holds and says what was missing in `damage`.
  uint8_t Load(const std::string& fileName);
  // Loads from bytes in memory; `fileName` only decides the generation.
  uint8_t LoadFromMemory(const uint8_t* data, size_t length, const std::string& fileName);
  // 0 written, 1 nothing loaded. Raises FileError or ZlibError; the target
  // file is replaced only after a complete write.
  uint8_t Save(const std::string& fileName);
  // Lays the level out as Save would write it to `fileName`, without touching the disk.
  Bytes SaveToMemory(const std::string& fileName);

  // Sizing operations.
  void SetRoomCount(uint16_t n);
  void SetFloorDataCount(int32_t n);
  void SetMeshDataCount(int32_t n);
  void SetMeshPointerCount(int32_t n);
  void SetAnimationCount(int32_t n);
  void SetStateChangeCount(int32_t n);
  void SetAnimDispatchCount(int32_t n);
  void SetAnimCommandCount(int32_t n);
  void SetMeshTreeCount(int32_t n);
  void SetFrameCount(int32_t n);
  void SetMoveableCount(int32_t n);
  void SetStaticMeshCount(int32_t n);
  void SetObjectTextureCount(int32_t n);
  void SetSpriteTextureCount(int32_t n);
  void SetSpriteSequenceCount(int32_t n);
  void SetCameraCount(int32_t n);
  void SetFlybyCameraCount(int32_t n);
  void SetSoundSourceCount(int32_t n);
  void SetBoxCount(int32_t n);
  void SetOverlapCount(int32_t n);
  void SetZoneCount(int32_t n);
  void SetAnimatedTextureCount(int32_t n);
  void SetItemCount(int32_t n);
  void SetAiObjectCount(int32_t n);
  void SetDemoDataCount(int32_t n);
  void SetSoundDetailCount(int32_t n);
  void SetSampleIndexCount(int32_t n);

  // 1-based index of the first vertex with exactly these coordinates, or 0.
  int FindVertex(troom& room, int16_t x, int16_t y, int16_t z) const;
  void AddVertex(troom& room, int16_t x, int16_t y, int16_t z, uint8_t shade);
  void MergeTrcLayers(troom& room);
  void MarkAnimatedTextures();

  // Fills the other item form from `items1` (TR1 family) or `items2`.
  void SyncItemsFrom1();
  void SyncItemsFrom2();

  uint16_t numRooms = 0;
  int32_t numFloorData = 0, numMeshData = 0, numMeshPointers = 0, numAnimations = 0,
          numStateChanges = 0, numAnimDispatches = 0, numAnimCommands = 0, numMeshTrees = 0,
          numFrames = 0, numMoveables = 0, numStaticMeshes = 0, numObjectTextures = 0,
          numSpriteTextures = 0, numSpriteSequences = 0, numCameras = 0, numFlybyCameras = 0,
          numSoundSources = 0, numBoxes = 0, numOverlaps = 0, numZones = 0, numAnimatedTextures = 0,
          numItems = 0, numAiObjects = 0, numDemoData = 0, numSoundDetails = 0,
          numSampleIndices = 0;

  bool LoadedMarker = false;
  uint32_t fileVersion = 0;
  int32_t LevelVersion = 0;
  // A first-game level whose layout (palette position) is the other one than
  // its name says; saving keeps the layout it was found in.
  bool tr1LayoutFromContent = false;

  // What the file did not hold of what it states (empty: read exactly).
  DamageReport damage;

  uint16_t textileCounts[3] = {};
  uint32_t textiles32Size = 0, textiles32SizeCompressed = 0;
  uint32_t textiles16Size = 0, textiles16SizeCompressed = 0;
  uint32_t texturesMiscSize = 0, texturesMiscSizeCompressed = 0;
  uint32_t textile8Size = 0;
  int32_t numTextiles = 0;
  Bytes textiles8, textiles16, textiles32, texturesMisc;
  // TR4/TRC: the compressed chunks as read, written again while unchanged.
  PackedChunk textiles32Packed, textiles16Packed, texturesMiscPacked, levelDataPacked;

  uint8_t unusedHeader[4] = {};
  uint8_t trcHeader[32] = {};
  uint32_t levelDataSize = 0;
  uint32_t levelDataSizeCompressed = 0;
  // TRC: the file's second size field differed from the first; it is
  // written back as read.
  bool levelDataSizeCompressedKept = false;

  std::vector<troom> rooms;
  std::vector<uint16_t> floorData;
  std::vector<uint16_t> meshData;
  std::vector<uint32_t> meshPointers;
  std::vector<Animation> animations;
  std::vector<StateChange> stateChanges;
  std::vector<AnimDispatch> animDispatches;
  std::vector<uint16_t> animCommands;
  std::vector<uint32_t> meshTrees;
  std::vector<uint16_t> frames;
  std::vector<Moveable> moveables;
  std::vector<StaticMeshDef> staticMeshes;
  uint8_t texMarker[5] = {};
  std::vector<ObjectTexture> objectTextures;
  uint8_t sprMarker[4] = {};
  std::vector<SpriteTexture> spriteTextures;
  std::vector<SpriteSequence> spriteSequences;
  std::vector<CameraRecord> cameras;
  std::vector<FlybyCamera> flybyCameras;
  std::vector<SoundSource> soundSources;
  std::vector<Box20> boxes1;
  std::vector<Box8> boxes2;
  std::vector<uint16_t> overlaps;
  std::array<std::vector<uint16_t>, 10> zones;
  std::vector<uint16_t> animatedTextures;
  std::vector<Item1> items1;
  std::vector<Item2> items2;
  uint8_t LightMap[8192] = {};
  uint8_t Palette[768] = {};
  // Entry 0 of the palette as the file holds it; loading shows it as
  // (255, 0, 255), saving writes these bytes back while it is unchanged.
  uint8_t filePaletteEntry0[3] = {255, 0, 255};
  uint8_t Palette16[1024] = {};
  std::vector<CinematicFrame> cinematicFrames;
  std::vector<AiObject> aiObjects;
  std::vector<uint8_t> demoData;
  // The sound map as the file holds it: 512, 740 (2048 in level-editor
  // built fourth-game levels) or 900 bytes.
  Bytes SoundMap;
  std::vector<SoundDetail> soundDetails;
  uint32_t sampleDataSize = 0;
  uint32_t numSamples = 0;
  Bytes SampleData;
  std::vector<uint32_t> sampleIndices;
  // Fourth game: bytes of the level data after the sample indices.
  Bytes levelDataTail;
  // Fifth game: bytes between the last level section and the samples
  // (the writer's own filler when the level was not read from a file).
  Bytes trcPadding{0xCD, 0xCD, 0xCD, 0xCD};

  LevelProgress* gauge = nullptr;

 private:
  void SetGauge(int percent) const {
    if (gauge) gauge->SetProgress(percent);
  }
  // Runs `f` on every room, moving the gauge from 50 to 80 as the rooms go.
  template <typename F>
  void ForEachRoomWithGauge(F f) {
    double sum = 0;
    for (troom& r : rooms) {
      f(r);
      sum += 30.0 / numRooms;
      SetGauge(50 + static_cast<int>(sum));
    }
    SetGauge(80);
  }
  uint8_t LoadFrom(TZfile& file, const std::string& fileName);
  friend class LevelReader;
  friend class LevelWriter;
};

}  // namespace ruvik
