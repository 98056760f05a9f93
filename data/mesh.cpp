/*
 * Turns ".msh_s" bytes into renderable meshes and caches them by name. GetMesh looks a name up in
 * meshLibrary and, on a miss, loads the file and hands it to BuildMesh. BuildMesh decodes the
 * arrays through ReadSource into a temporary MeshSource, then sets the local matrix and the
 * bounds. A flat mesh gets one vertex per corner with face normals; a smooth one gets shared
 * vertices, split by texture coordinate, plus an index list. The finished mesh is registered and
 * then given device buffers.
 */
#include "data/mesh.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/binary_reader.h"
#include "core/file_cache.h"
#include "data/mesh_buffers.h"
#include "math/normals.h"
#include "math/scalar.h"

MeshLibrary meshLibrary;

namespace {

// The counts sit at bytes 29 and 33, and the positions begin right after this header.
constexpr int64_t kHeaderSize = 37;

Vector3 ReadVector(const unsigned char* p) {
  return Vector3(ReadLittleFloat(p), ReadLittleFloat(p + 4), ReadLittleFloat(p + 8));
}

struct Quaternion {
  float x, y, z, w;
};

// Hamilton product a * b; composing qz * qy * qx below applies the X rotation first, then Y, then
// Z.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Stores the rotation for row vectors as Direct3D does: rotation rows in m[0..2], m[4..6] and
// m[8..10], translation in m[12..14]. Angles (0, 0, 0) give q = (0, 0, 0, 1) and so the identity
// rotation.
void SetLocalMatrix(Matrix4* matrix, const Vector3& position, const Vector3& angles) {
  Quaternion qx{Sin(angles.x * 0.5f), 0.0f, 0.0f, Cos(angles.x * 0.5f)};
  Quaternion qy{0.0f, Sin(angles.y * 0.5f), 0.0f, Cos(angles.y * 0.5f)};
  Quaternion qz{0.0f, 0.0f, Sin(angles.z * 0.5f), Cos(angles.z * 0.5f)};
  Quaternion q = Multiply(Multiply(qz, qy), qx);
  float* m = matrix->Raw();
  matrix->SetIdentity();
  m[0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  m[1] = 2.0f * (q.x * q.y + q.w * q.z);
  m[2] = 2.0f * (q.x * q.z - q.w * q.y);
  m[4] = 2.0f * (q.x * q.y - q.w * q.z);
  m[5] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  m[6] = 2.0f * (q.y * q.z + q.w * q.x);
  m[8] = 2.0f * (q.x * q.z + q.w * q.y);
  m[9] = 2.0f * (q.y * q.z - q.w * q.x);
  m[10] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  m[12] = position.x;
  m[13] = position.y;
  m[14] = position.z;
}

// An axis-aligned box over all file positions, and a sphere at its center through its corners.
// Example: (0,0,0) and (2,4,0) give center (1,2,0), half extent (1,2,0) and radius √5 ≈ 2.236.
// With no positions, both keep their default values.
void SetBounds(Mesh* mesh, const Vector3* positions, int count) {
  mesh->boundingBox = BoundingBox();
  mesh->boundingSphere = BoundingSphere();
  if (count == 0) return;
  Vector3 low = positions[0];
  Vector3 high = positions[0];
  for (int i = 1; i < count; i++) {
    const Vector3& p = positions[i];
    if (p.x < low.x) low.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.x > high.x) high.x = p.x;
    if (p.y > high.y) high.y = p.y;
    if (p.z > high.z) high.z = p.z;
  }
  Vector3 half = (high - low) * 0.5f;
  mesh->boundingBox.center = low + half;
  mesh->boundingBox.halfExtent = half;
  mesh->boundingSphere.center = low + half;
  mesh->boundingSphere.radius = half.Length();
}

// The file's arrays, decoded once; v already flipped to 1 - v.
struct MeshSource {
  int vertexCount = 0;
  int faceCount = 0;
  Vector3* positions = nullptr;
  int* corners = nullptr;  // 3 per triangle
  float* u = nullptr;      // per corner
  float* v = nullptr;

  ~MeshSource() {
    delete[] positions;
    delete[] corners;
    delete[] u;
    delete[] v;
  }
};

// On false, whatever was already allocated is freed by the MeshSource destructor.
bool ReadSource(MeshSource* source, const unsigned char* data, int size) {
  if (size < kHeaderSize) return false;
  int64_t vertexCount = ReadLittleInt32(data + 29);
  int64_t faceCount = ReadLittleInt32(data + 33);
  if (vertexCount < 0 || faceCount < 0) return false;
  // Checked in 64 bits so huge counts cannot wrap. Each triangle costs 36 bytes: 12 of vertex
  // numbers and 24 of texture coordinates. Example: V = 3, F = 1 needs 37 + 36 + 36 = 109 bytes.
  if (kHeaderSize + 12 * vertexCount + 36 * faceCount > size) return false;
  int cornerCount = int(3 * faceCount);
  source->vertexCount = int(vertexCount);
  source->faceCount = int(faceCount);
  source->positions = new Vector3[vertexCount];
  source->corners = new int[cornerCount];
  source->u = new float[cornerCount];
  source->v = new float[cornerCount];
  const unsigned char* p = data + kHeaderSize;
  for (int i = 0; i < vertexCount; i++, p += 12) source->positions[i] = ReadVector(p);
  for (int k = 0; k < cornerCount; k++, p += 4) {
    int corner = ReadLittleInt32(p);
    // One bad vertex number rejects the whole file, so the builders can index positions with any
    // corner unchecked.
    if (corner < 0 || corner >= vertexCount) return false;
    source->corners[k] = corner;
  }
  for (int k = 0; k < cornerCount; k++, p += 8) {
    source->u[k] = ReadLittleFloat(p);
    source->v[k] = 1.0f - ReadLittleFloat(p + 4);
  }
  return true;
}

// Each render vertex is one corner, and all three corners of a triangle share its face normal
// (normals[k / 3]). There is no index list, so vertexCount becomes 3 * faceCount.
void BuildFlat(Mesh* mesh, const MeshSource& source) {
  Vector3* normals = nullptr;
  BuildFaceNormals(source.faceCount, source.positions, source.corners, &normals);
  int count = 3 * source.faceCount;
  mesh->vertices = new MeshVertex[count];
  for (int k = 0; k < count; k++) {
    mesh->vertices[k] = {source.positions[source.corners[k]], normals[k / 3], source.u[k],
                         source.v[k]};
  }
  mesh->vertexCount = count;
  delete[] normals;
}

// Corners grouped by the file vertex they use, each group in corner order, so that splitting
// by texture coordinate touches only the corners of one vertex.
struct CornerGroups {
  int* start;  // vertexCount + 1 offsets into order
  int* order;

  // Counting sort: count the uses per vertex at start[v + 1], prefix-sum them, then place each
  // corner at its vertex's next free slot. Example: corners {0,1,2, 2,1,3} give start {0,1,3,5,6}
  // and order {0,1,4,2,3,5}. The "()" zero-fills start, which the counting needs.
  explicit CornerGroups(const MeshSource& source)
      : start(new int[source.vertexCount + 1]()), order(new int[3 * source.faceCount]) {
    int cornerCount = 3 * source.faceCount;
    for (int k = 0; k < cornerCount; k++) start[source.corners[k] + 1]++;
    for (int i = 0; i < source.vertexCount; i++) start[i + 1] += start[i];
    int* next = new int[source.vertexCount];
    std::memcpy(next, start, sizeof(int) * size_t(source.vertexCount));
    for (int k = 0; k < cornerCount; k++) order[next[source.corners[k]]++] = k;
    delete[] next;
  }
  ~CornerGroups() {
    delete[] start;
    delete[] order;
  }
};

// One render vertex per distinct texture coordinate of each file vertex, in the order the
// corners first use them; a vertex no corner uses still gets one, with the coordinate made
// just before it.
bool BuildSmooth(Mesh* mesh, const MeshSource& source) {
  int cornerCount = 3 * source.faceCount;
  // Every corner can start a render vertex, and every unused file vertex adds one.
  int64_t capacity = int64_t(cornerCount) + source.vertexCount;
  Vector3* normals = nullptr;
  BuildVertexNormals(source.vertexCount, source.faceCount, source.positions, source.corners,
                     &normals);
  CornerGroups groups(source);
  bool* taken = new bool[cornerCount]();
  MeshVertex* vertices = new MeshVertex[capacity];
  int* indices = new int[cornerCount];
  int count = 0;
  float currentU = 0.0f;
  float currentV = 0.0f;
  for (int vertex = 0; vertex < source.vertexCount; vertex++) {
    const int* first = groups.order + groups.start[vertex];
    const int* last = groups.order + groups.start[vertex + 1];
    // Each pass makes one render vertex. The first untaken corner sets the coordinate, and every
    // later corner with exactly that u and v joins it. A differing corner sets again for another
    // pass. Example: corners carrying (0,0), (1,0), (0,0) give two render vertices, the first
    // shared by corners one and three.
    bool again = true;
    while (again) {
      again = false;
      bool started = false;
      for (const int* k = first; k < last; k++) {
        if (taken[*k]) continue;
        if (!started) {
          currentU = source.u[*k];
          currentV = source.v[*k];
          started = true;
        } else if (source.u[*k] != currentU || source.v[*k] != currentV) {
          again = true;
          continue;
        }
        taken[*k] = true;
        // Indexed by corner number, so the list keeps the file's triangle order.
        indices[*k] = count;
      }
      vertices[count++] = {source.positions[vertex], normals[vertex], currentU, currentV};
    }
  }
  delete[] taken;
  delete[] normals;
  // Known only after building. At most 65536 vertices means every index fits in 16 bits.
  if (count > kMaxSmoothVertices) {
    delete[] vertices;
    delete[] indices;
    return false;
  }
  mesh->vertices = vertices;
  mesh->indices = indices;
  mesh->vertexCount = count;
  return true;
}

// Nulled pointers make the later deletes in ~Mesh harmless.
void ClearMesh(Mesh* mesh) {
  delete[] mesh->vertices;
  delete[] mesh->indices;
  mesh->vertices = nullptr;
  mesh->indices = nullptr;
  mesh->vertexCount = 0;
  mesh->faceCount = 0;
}

}  // namespace

Mesh::~Mesh() {
  if (vertexBuffer != nullptr) vertexBuffer->Release();
  if (indexBuffer != nullptr) indexBuffer->Release();
  delete[] vertices;
  delete[] indices;
}

bool BuildMesh(Mesh* mesh, const unsigned char* data, int size) {
  MeshSource source;
  if (!ReadSource(&source, data, size)) return false;
  // Any nonzero byte selects the smooth path; ReadSource has already checked that the header is
  // present.
  mesh->smooth = data[3];
  SetLocalMatrix(&mesh->localMatrix, ReadVector(data + 4), ReadVector(data + 16));
  SetBounds(mesh, source.positions, source.vertexCount);
  mesh->faceCount = source.faceCount;
  if (mesh->smooth == 0) {
    BuildFlat(mesh, source);
    return true;
  }
  if (BuildSmooth(mesh, source)) return true;
  ClearMesh(mesh);
  return false;
}

// Resetting count means the second call from ~MeshLibrary at exit finds nothing to delete.
void FreeMeshLibrary() {
  for (int i = 0; i < meshLibrary.count; i++) delete meshLibrary.meshes[i];
  meshLibrary.count = 0;
}

MeshLibrary::~MeshLibrary() { FreeMeshLibrary(); }

Mesh* GetMesh(const char* name) {
  // Names are kept cut to 31 characters; compare in the same form so a long name is found again.
  char key[kMeshNameSize] = {};
  std::strncpy(key, name, kMeshNameSize - 1);
  for (int i = 0; i < meshLibrary.count; i++) {
    if (std::strcmp(meshLibrary.meshes[i]->name, key) == 0) return meshLibrary.meshes[i];
  }
  if (meshLibrary.count >= kMaxMeshes) return nullptr;
  int size = 0;
  unsigned char* data = LoadDataFile(name, &size, true);
  Mesh* mesh = new Mesh;
  if (!BuildMesh(mesh, data, size)) StopOnUnloadableFile(name);
  ReleaseFile(data);
  // Stored cut to 31 characters, matching the lookup key.
  std::memcpy(mesh->name, key, kMeshNameSize);
  meshLibrary.meshes[meshLibrary.count++] = mesh;
  // Buffers come last, from the finished CPU arrays, which stay with the mesh.
  CreateMeshBuffers(mesh, kMeshVertexFormat);
  return mesh;
}
