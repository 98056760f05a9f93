/*
 * Fills and edits the row-major matrices the header describes: the identity, a translation applied
 * before the existing transform, the scale diagonal, and the orthographic projection.
 */
#include "math/matrix.h"

void Matrix4::SetIdentity() {
  // Indices 0, 5, 10 and 15 are the only multiples of 5 below 16, which are the diagonal.
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4::PreTranslate(float x, float y, float z) {
  for (int j = 0; j < 4; j++) m[12 + j] += x * m[j] + y * m[4 + j] + z * m[8 + j];
}

void Matrix4::SetDiagonal(float sx, float sy, float sz) {
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
}

void BuildOrthoMatrix(Matrix4* matrix, float width, float height, float nearZ, float farZ) {
  float* m = matrix->Raw();
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = 2.0f / width;
  m[5] = 2.0f / height;
  m[10] = 1.0f / (farZ - nearZ);
  m[14] = nearZ / (nearZ - farZ);
  m[15] = 1.0f;
}
