// Small 3D math for the view: left-handed, row-vector 4 x 4 matrices (a point
// is a row vector multiplied on the left), the constructions the view needs.
#pragma once

#include <cmath>

namespace ruvik {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(Vec3 a);

// m[r][c]: row r, column c (M11 is m[0][0]).
struct Matrix {
  float m[4][4] = {};
  bool operator==(const Matrix&) const = default;
};

Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);  // a then b: v * a * b
inline Matrix operator*(const Matrix& a, const Matrix& b) { return Multiply(a, b); }
Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
Matrix RotationX(float radians);
Matrix RotationY(float radians);
Matrix RotationZ(float radians);
// Vertical field of view, aspect = width / height; depth maps to 0..1.
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up);
// The inverse, or the identity for a singular matrix.
Matrix Inverse(const Matrix& a);
// (x, y, z, 1) times the matrix, first three components (no division).
inline Vec3 TransformPoint(Vec3 p, const Matrix& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

}  // namespace ruvik
