/*
 * Collects vertices emitted one at a time, each transformed by the current matrix and stored as a
 * record with its batch, texture, colour, texture pair and tag. A separate list of record indices
 * and emission numbers is what Sort reorders, while Segments tracks runs of batch and texture.
 * After Sort groups the list by batch, texture and emission number, Build writes each batch into
 * its vertex buffer and records one range per run of one texture. Pick casts a ray through the
 * mouse position and returns the tag of the nearest listed triangle.
 */
#include "render/vertexlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "level/messages.h"

namespace ruvik {

// A negative batch resets everything, including the list, the emission counter and the current
// texture (to -1).
void TxGL::Clear(int batch) {
  if (batch < 0) {
    records.clear();
    sequences.clear();
    segments.clear();
    sixDigitKeys = true;
    order.clear();
    sequence = 0;
    currentTexture = -1;
    std::fill(std::begin(vertexCounts), std::end(vertexCounts), 0);
    return;
  }
  // Batches at or past kBatches never get records, so there is nothing to remove.
  if (batch >= kBatches) return;
  // One batch: its records go, the list keeps no gaps.
  std::vector<uint32_t> kept;
  std::vector<tvertex_record> r;
  std::vector<int32_t> k;
  segments.clear();
  // Only listed records survive, renumbered 0..n-1 in the current list order, and segments are
  // rebuilt in that order.
  for (uint32_t i : order) {
    if (records[i].batch == batch) continue;
    kept.push_back(static_cast<uint32_t>(r.size()));
    r.push_back(records[i]);
    k.push_back(sequences[i]);
    Extend(records[i].batch, records[i].textureId);
  }
  records = std::move(r);
  sequences = std::move(k);
  order = std::move(kept);
  vertexCounts[batch] = 0;
}

void TxGL::SetColor(uint8_t r, uint8_t g, uint8_t b) {
  red = r;
  green = g;
  blue = b;
}

// Example: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
void TxGL::SetColorValue(uint32_t c) { SetColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Only one colour is saved, so a second push overwrites the first.
void TxGL::PushColor() {
  savedRed = red;
  savedGreen = green;
  savedBlue = blue;
}

void TxGL::PopColor() {
  red = savedRed;
  green = savedGreen;
  blue = savedBlue;
}

void TxGL::LoadIdentity() { current = Identity(); }
// Replaces the matrix with a scaling rather than multiplying into it.
void TxGL::Scale(float x, float y, float z) { current = Scaling(x, y, z); }
// A zero move or turn leaves the matrix as it is (multiplying by the
// identity would change nothing but the sign of a zero).
void TxGL::Translate(float x, float y, float z) {
  // y is negated to match Transformed, which flips y before applying the matrix.
  if (x != 0 || y != 0 || z != 0) current = Translation(x, -y, z) * current;
}
void TxGL::Rotate(bool radians, float ax, float ay, float az) {
  if (!radians) {
    // Converts degrees to radians using pi/180.
    ax = static_cast<float>(ax * 0.0174532925199407);
    ay = static_cast<float>(ay * 0.0174532925199407);
    az = static_cast<float>(az * 0.0174532925199407);
  }
  // RotationY(ay) * RotationX(ax) * RotationZ(az) * current, in that order.
  Matrix turn;
  bool turned = false;
  // Skips zero angles and chains the remaining rotations in the order called.
  const auto then = [&](float angle, Matrix (*rotation)(float)) {
    if (angle == 0) return;
    turn = turned ? turn * rotation(angle) : rotation(angle);
    turned = true;
  };
  then(ay, RotationY);
  then(ax, RotationX);
  then(az, RotationZ);
  if (turned) current = turn * current;
}

void TxGL::PushMatrix() {
  stack[depth] = current;
  // depth never passes kStackDepth - 1; pushes beyond that reuse the top slot.
  if (depth < kStackDepth - 1) ++depth;
}

void TxGL::PopMatrix() {
  // A pop at depth 0 leaves both the depth and the matrix unchanged.
  --depth;
  if (depth < 0) {
    depth = 0;
    return;
  }
  current = stack[depth];
}

namespace {
// Writes v in decimal right-aligned in 6 characters padded with blanks (as
// printf's %6d does, longer numbers taking more); returns the characters written.
int Field(char* out, int64_t v) {
  char digits[24];
  int n = 0;
  const bool negative = v < 0;
  // Inputs are 32-bit or smaller, so negating them can't overflow 64 bits.
  uint64_t u = negative ? uint64_t(-v) : uint64_t(v);
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) digits[n++] = '-';
  // Example: -42 gives "   -42", and 1234567 gives seven characters with no padding.
  int pad = n < 6 ? 6 - n : 0;
  for (int i = 0; i < pad; ++i) out[i] = ' ';
  for (int i = 0; i < n; ++i) out[pad + i] = digits[n - 1 - i];
  return pad + n;
}
}  // namespace

// Batch 2, texture 15 and emission 7 give "     2    15     7", 18 characters; three fields of at
// most 11 characters fit the 40-byte text.
TxGL::Key TxGL::MakeKey(uint16_t batch, int32_t texture, int32_t seq) {
  Key k;
  int n = Field(k.text, batch);
  n += Field(k.text + n, texture);
  n += Field(k.text + n, seq);
  k.length = static_cast<uint8_t>(n);
  return k;
}

bool TxGL::KeyLess(const Key& a, const Key& b) {
  // Shorter keys sort first when they agree over the common length.
  const int c = std::memcmp(a.text, b.text, std::min(a.length, b.length));
  return c != 0 ? c < 0 : a.length < b.length;
}

std::string TxGL::KeyText(size_t i) const {
  const uint32_t r = order[i];
  const Key k = MakeKey(records[r].batch, records[r].textureId, sequences[r]);
  return std::string(k.text, k.length);
}

void TxGL::Vertex(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b) {
  VertexAt(Transformed(x, y, z), r, g, b, currentU, currentV);
}

void TxGL::VertexAt(const Vec3& p, uint8_t r, uint8_t g, uint8_t b, float u, float v) {
  // Vertices for batches past kBatches are dropped, and the emission counter does not advance for
  // them.
  if (currentBatch >= kBatches) return;
  // Fields written in place: a record built aside and copied in is read
  // back before its narrow stores land, which costs several times more.
  tvertex_record& rec = records.emplace_back();
  rec.batch = currentBatch;
  rec.textureId = currentTexture;
  rec.tag = tag;
  rec.x = p.x;
  rec.y = p.y;
  rec.z = p.z;
  rec.u = u;
  rec.v = v;
  rec.red = r;
  rec.green = g;
  rec.blue = b;
  // Unlisted records still count towards vertexCounts and Segments, and they still take an
  // emission number.
  if (listed) {
    order.push_back(static_cast<uint32_t>(records.size() - 1));
    sequences.push_back(sequence);
  }
  Extend(currentBatch, currentTexture);
  constexpr int32_t kSixDigits = 999999;
  // Batches are always below kBatches here, so only texture and emission number can push a key
  // beyond six digits per field.
  if (currentTexture < 0 || currentTexture > kSixDigits || sequence < 0 || sequence > kSixDigits)
    sixDigitKeys = false;
  ++sequence;
  ++vertexCounts[currentBatch];
}

// Sets currentU and currentV as it goes, so the last vertex's pair stays current afterwards.
void TxGL::Triangle(const V& a, const V& b, const V& c) {
  for (const V* p : {&a, &b, &c}) {
    currentU = p->u;
    currentV = p->v;
    Vertex(p->x, p->y, p->z, uint8_t(red), uint8_t(green), uint8_t(blue));
  }
}

void TxGL::TriangleColored(const VC& a, const VC& b, const VC& c) {
  for (const VC* p : {&a, &b, &c}) {
    currentU = p->u;
    currentV = p->v;
    Vertex(p->x, p->y, p->z, p->r, p->g, p->b);
  }
}

void TxGL::Quad(const V& a, const V& b, const V& c, const V& d) {
  // Emits triangles (b, c, a) and (d, a, c), which share the diagonal a-c and wind as a, b, c and
  // a, c, d.
  for (const V* p : {&b, &c, &a, &d, &a, &c}) {
    currentU = p->u;
    currentV = p->v;
    Vertex(p->x, p->y, p->z, uint8_t(red), uint8_t(green), uint8_t(blue));
  }
}

void TxGL::QuadColored(const VC& a, const VC& b, const VC& c, const VC& d) {
  // Makes the same two triangles as Quad, starting each at a.
  for (const VC* p : {&a, &c, &d, &a, &b, &c}) {
    currentU = p->u;
    currentV = p->v;
    Vertex(p->x, p->y, p->z, p->r, p->g, p->b);
  }
}

void TxGL::Sort() {
  // Keys whose three numbers all fit six digits, none negative, compare as
  // the numbers do: one packed integer each. Any other key compares as text.
  if (sixDigitKeys) {
    // Batch and texture make a 24-bit group: two stable counting passes of
    // 12 bits order by group and keep the list order within each group.
    const auto group = [&](uint32_t r) {
      // texture is at most 999999, below 2^20, and batch is below 16, so the group fits in 24
      // bits.
      return (uint32_t(records[r].batch) << 20) | (uint32_t(records[r].textureId) & 0xFFFFF);
    };
    std::vector<uint64_t> from(order.size()), to(order.size());
    for (size_t i = 0; i < order.size(); ++i)
      from[i] = (uint64_t(group(order[i])) << 32) | order[i];
    // Least-significant 12 bits first: a stable pass on bits 32-43 and then one on bits 44-55
    // orders the entries fully by group.
    for (int shift : {32, 44}) {
      std::vector<uint32_t> count(4097, 0);
      for (uint64_t e : from) ++count[((e >> shift) & 0xFFF) + 1];
      for (size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
      // count[d] holds the start of digit d after the prefix sum, because each digit was counted
      // one slot up.
      for (uint64_t e : from) to[count[(e >> shift) & 0xFFF]++] = e;
      from.swap(to);
    }
    // Within a group the emission numbers must rise, as keys would order
    // them; they do unless the counter was set back by hand.
    bool rising = true;
    for (size_t i = 1; i < from.size() && rising; ++i)
      rising = (from[i] >> 32) != (from[i - 1] >> 32) ||
               sequences[uint32_t(from[i])] > sequences[uint32_t(from[i - 1])];
    if (rising) {
      for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(from[i]);
      return;
    }
    // Fallback: group above the 20-bit emission number, which fits because it is at most 999999;
    // the record index breaks ties.
    std::vector<std::pair<uint64_t, uint32_t>> keyed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const uint32_t r = order[i];
      keyed[i] = {(uint64_t(group(r)) << 20) | uint64_t(sequences[r]), r};
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].second;
    return;
  }
  // Keys are built only for listed records, indexed by record; stable_sort keeps list order for
  // equal keys.
  std::vector<Key> keys(records.size());
  for (uint32_t r : order) keys[r] = MakeKey(records[r].batch, records[r].textureId, sequences[r]);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return KeyLess(keys[a], keys[b]); });
}

bool SizeVertexBuffer(Tvbuffer& b, int32_t n, RenderDevice& device) {
  // A count of 0 keeps the existing buffer, and an unchanged count reuses it.
  if (n != 0 && n != b.capacity) {
    if (b.vertexBuffer) device.ReleaseVertexBuffer(b.vertexBuffer);
    b.vertexBuffer = device.CreateVertexBuffer(size_t(n));
    if (!b.vertexBuffer) {
      b.capacity = 0;
      ShowMessage("failing trying to build a dx8 vertex buffer!!!!");
      return false;
    }
    b.vertexFormat = 322;
    b.stride = 24;
    b.primitiveType = 4;
    b.capacity = n;
  }
  // Records the triangle count even when the buffer was kept.
  b.triangleCount = static_cast<uint32_t>(n / 3);
  return true;
}

bool TxGL::Build(TVertexBuffer_array& batches, RenderDevice& device) {
  // Only batches that exist both in the count and in the items are sized and filled.
  const int count = std::min<int>(batches.count, static_cast<int>(batches.items.size()));
  for (int i = 0; i < count; ++i) {
    Tvbuffer& b = batches.items[i];
    const int32_t n = i < kBatches ? vertexCounts[i] : 0;
    if (!SizeVertexBuffer(b, n, device)) return false;
  }

  // Expects Sort first: each run of one batch is written from the start of its buffer, so a batch
  // split over two runs would have its second run overwrite the first.
  size_t i = 0;
  while (i < order.size()) {
    const uint16_t batch = records[order[i]].batch;
    // Records of a batch without a buffer slot are walked past but not written.
    const bool known = batch < count;
    Tvbuffer* b = known ? &batches.items[batch] : nullptr;
    Vertex24* out = known && b->vertexBuffer ? device.Lock(b->vertexBuffer) : nullptr;
    if (known && !out) return true;  // a failed lock ends the build silently
    size_t written = 0;
    uint32_t rangeNumber = 1;
    int32_t rangeTexture = records[order[i]].textureId;
    uint32_t rangeVertices = 0;
    auto closeRange = [&] {
      if (!b) return;
      b->rangeCount = rangeNumber;
      b->rangeTriangles.resize(rangeNumber);
      b->rangeTextures.resize(rangeNumber);
      b->rangeTriangles[rangeNumber - 1] = rangeVertices / 3;
      b->rangeTextures[rangeNumber - 1] = rangeTexture;
    };
    while (i < order.size() && records[order[i]].batch == batch) {
      const tvertex_record& r = records[order[i]];
      // Each change of texture closes a range; rangeTriangles holds the vertices divided by 3.
      if (r.textureId != rangeTexture) {
        closeRange();
        ++rangeNumber;
        rangeTexture = r.textureId;
        rangeVertices = 0;
      }
      // Writes stop at the buffer's capacity, but counting continues so the ranges stay complete.
      if (out && written < size_t(b->capacity)) {
        Vertex24& v = out[written];
        // Records with texture 9999 are written at the origin.
        if (rangeTexture == 9999) {
          v.x = v.y = v.z = 0;
        } else {
          v.x = r.x;
          v.y = r.y;
          v.z = r.z;
        }
        // Opaque alpha with red, green and blue bytes: red 0x12, green 0x34 and blue 0x56 give
        // 0xFF123456.
        v.diffuse =
            0xFF000000u + uint32_t(r.red) * 65536u + uint32_t(r.green) * 256u + uint32_t(r.blue);
        v.u = r.u;
        v.v = r.v;
      }
      ++written;
      ++rangeVertices;
      ++i;
    }
    closeRange();
    if (out) device.Unlock(b->vertexBuffer);
  }
  return true;
}

bool MakePickRay(const TGLViewport& viewport, int mx, int my, PickRay& ray) {
  const RenderDevice* device = viewport.Device();
  if (!device || !viewport.Panel()) return false;
  const Matrix P = device->GetTransform(TransformKind::Projection);
  const Matrix Vw = device->GetTransform(TransformKind::View);
  const double w = viewport.Panel()->Width(), h = viewport.Panel()->Height();
  if (w <= 0 || h <= 0) return false;
  // Maps the pixel to -1..1 and divides by the projection scale; y is negated because pixel rows
  // grow downwards, so the centre pixel gives 0.
  const float sx = static_cast<float>((2.0 * mx / w - 1) / P.m[0][0]);
  const float sy = static_cast<float>(-(2.0 * my / h - 1) / P.m[1][1]);
  const float sz = 1;
  const Matrix M = Inverse(Vw);
  // The view-space direction (sx, sy, 1) is rotated by the inverse view matrix and is not
  // normalised, so distances are in units of its length.
  ray.direction = {sx * M.m[0][0] + sy * M.m[1][0] + sz * M.m[2][0],
                   sx * M.m[0][1] + sy * M.m[1][1] + sz * M.m[2][1],
                   sx * M.m[0][2] + sy * M.m[1][2] + sz * M.m[2][2]};
  // The inverse view's translation row is the eye position.
  ray.origin = {M.m[3][0], M.m[3][1], M.m[3][2]};
  return true;
}

bool HitTriangle(const PickRay& ray, Vec3 A, Vec3 B, Vec3 C, float& distance) {
  const Vec3 e1 = B - A, e2 = C - A;
  const Vec3 p = Cross(ray.direction, e2);
  const float det = Dot(e1, p);
  // A determinant below 0.0001 rejects triangles facing away or nearly edge-on.
  if (det < 0.0001f) return false;
  const Vec3 t = ray.origin - A;
  const float u = Dot(t, p);
  // u and v are still scaled by det, so the barycentric tests compare against det rather than 1.
  if (u < 0 || u > det) return false;
  const Vec3 q = Cross(t, e1);
  const float v = Dot(ray.direction, q);
  if (v < 0 || u + v > det) return false;
  distance = Dot(e2, q) / det;
  return distance >= 0;
}

// Triangles are taken as consecutive triples of the list order, each transformed by the viewport's
// world matrix.
bool TxGL::Pick(const TGLViewport& viewport, int mx, int my, std::array<uint8_t, 8>& out) const {
  // A miss returns false with an all-zero tag.
  out.fill(0);
  PickRay ray;
  if (!MakePickRay(viewport, mx, my, ray)) return false;
  const Matrix& world = viewport.world;

  bool hit = false;
  float best = 0;
  size_t bestIndex = 0;
  for (size_t i = 0; i + 2 < order.size(); i += 3) {
    const tvertex_record& ra = records[order[i]];
    const tvertex_record& rb = records[order[i + 1]];
    const tvertex_record& rc = records[order[i + 2]];
    const Vec3 A = TransformPoint({ra.x, ra.y, ra.z}, world);
    const Vec3 B = TransformPoint({rb.x, rb.y, rb.z}, world);
    const Vec3 C = TransformPoint({rc.x, rc.y, rc.z}, world);
    float distance = 0;
    if (!HitTriangle(ray, A, B, C, distance)) continue;
    // Strictly nearer only, so the earlier triangle in the list wins a tie.
    if (!hit || distance < best) {
      hit = true;
      best = distance;
      bestIndex = i;
    }
  }
  if (!hit) return false;
  // The tag comes from the first vertex of the nearest triangle.
  out = records[order[bestIndex]].tag;
  return true;
}

}  // namespace ruvik
