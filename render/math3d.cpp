/*
 * Builds left-handed 4 x 4 matrices for row vectors: translation sits in the last row, and each
 * rotation is laid out so that v times M rotates v. The projection maps depth to 0..1 with w taken
 * from view z. Inverse runs Gauss-Jordan elimination in double.
 */
#include "render/math3d.h"

namespace ruvik {

Vec3 Normalize(Vec3 a) {
  const float l = std::sqrt(Dot(a, a));
  // A zero-length vector comes back unchanged rather than being divided by zero.
  return l > 0 ? a * (1.0f / l) : a;
}

Matrix Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

// Entry i, j is row i of a times column j of b. With row vectors, v * a * b applies a first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r = Identity();
  // With w = 1 in the last row, (1,2,3) times Translation(5,0,0) gives (6,2,3).
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix Scaling(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1;
  return r;
}

Matrix RotationX(float a) {
  Matrix r = Identity();
  const float c = std::cos(a), s = std::sin(a);
  // With a = π/2, c = 0 and s = 1, so (0,1,0) maps to (0,0,1).
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationY(float a) {
  Matrix r = Identity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationZ(float a) {
  Matrix r = Identity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  Matrix r;
  const float yScale = 1.0f / std::tan(fovY / 2);
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  // Clip w is view z, through m[2][3]. With zn = 1 and zf = 100, z = 1 gives 0/1 = 0 and z = 100
  // gives 100/100 = 1.
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  // The z axis points from the eye to the target. x is up crossed with z, and y completes the
  // basis. An up vector parallel to the view gives a zero x, and the matrix then becomes singular.
  const Vec3 z = Normalize(at - eye);
  const Vec3 x = Normalize(Cross(up, z));
  const Vec3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
  // The last row moves the eye to the origin in view space.
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1;
  return r;
}

Matrix Inverse(const Matrix& a) {
  // Gauss-Jordan with partial pivoting, in double.
  double m[4][8];
  // The augmented matrix is [a | I]; after elimination the right half holds the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m[i][j] = a.m[i][j];
      m[i][j + 4] = i == j ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    // A pivot column with every entry below 1e-12 makes the matrix singular, and the identity is
    // returned.
    if (std::fabs(m[p][c]) < 1e-12) return Identity();
    if (p != c)
      for (int j = 0; j < 8; ++j) std::swap(m[p][j], m[c][j]);
    const double d = m[c][c];
    for (int j = 0; j < 8; ++j) m[c][j] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = m[r][c];
      for (int j = 0; j < 8; ++j) m[r][j] -= f * m[c][j];
    }
  }
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(m[i][j + 4]);
  return r;
}

}  // namespace ruvik
