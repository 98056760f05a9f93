// The OpenGL device's class, shared by the files that cut it: gl_device.cpp (creation and the
// device table), gl_states.cpp, gl_draw.cpp and gl_present.cpp.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/d3d8/device_base.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/gl/gl_context.h"
#include "platform/d3d8/gl/gl_objects.h"
#include "platform/d3d8/pixel_formats.h"
#include "platform/win32/win32_display.h"

// The state block of the shaders (std140), byte for byte.
struct StateBlock {
  float transform[16];
  float textureRow[3][4];
  float viewport[4];
  float target[4];
  float picture[4];
  float factor[4];
  float materialAmbient[4];
  float materialDiffuse[4];
  float materialEmissive[4];
  float ambientLight[4];
  int32_t colorStage[4];
  int32_t alphaStage[4];
  int32_t alphaTest[4];
  int32_t vertexStage[4];
  int32_t lightSources[4];
  float sampling[4];
};

// Streamed vertices and indices of drawing from memory go round these rings.
constexpr GLsizeiptr kStreamVertexBytes = GLsizeiptr(4) << 20;
constexpr GLsizeiptr kStreamIndexBytes = GLsizeiptr(1) << 20;

inline void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 255) / 255.0f;
  out[1] = float((c >> 8) & 255) / 255.0f;
  out[2] = float(c & 255) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

struct GlDevice final : DeviceBase<GlDevice, GlSurface, GlTexture, GlVertexBuffer, GlIndexBuffer> {
  GlDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
           const D3DPRESENT_PARAMETERS& presentParameters, const GlContext& glContext);
  ~GlDevice() override;
  bool Start(char* why, size_t whySize);

  // ---- IDirect3DDevice8
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
  HRESULT WINAPI Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) override;
  HRESULT WINAPI Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                      UINT primitiveCount) override;
  // ---- internals
  // A state a draw reads is about to change: the batch so far is drawn under the old one. The
  // shaders read texture stage 0 only.
  void StatesChanging() override {
    Flush();
    stateDirty = true;
  }
  void StageChanging(DWORD stage) override {
    if (stage == 0) StatesChanging();
  }
  // The back buffer ChooseBackBuffer gives, within what the driver can draw into.
  BackBufferPlacement FittingPlacement();
  void CreateBackBuffer();
  void DestroyBackBuffer();
  void ApplyState();
  void ApplyTexture(GlTexture* texture);
  void BindVertices(GLuint buffer, size_t offset, UINT stride, const VertexLayout& layout);
  // Draws the batch, then makes the states and the bound stream current for a draw from it.
  void BindStream(const VertexLayout& layout);
  size_t Stream(GLenum target, GLuint buffer, GLsizeiptr capacity, size_t* head, const void* data, size_t bytes,
                size_t alignment);
  HRESULT DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                         UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) override;
  void Flush();
  void SetScissor(GLint x, GLint y, GLsizei width, GLsizei height);
  void ShowFrame(bool waitForRetrace);
  void ShowOnOutputs(bool waitForRetrace);
  void DrawOverlay();

  GlContext context;
  GLuint framebuffer = 0, colorTexture = 0, depthBuffer = 0;
  int depthBits = 0;
  int largestSide = kMaxBackBufferSide;  // of a back buffer this driver draws
  GLuint program = 0, vertexArray = 0, stateBuffer = 0, streamVertices = 0, streamIndices = 0;
  size_t vertexHead = 0, indexHead = 0;
  bool mirrorClamp = false;
  std::vector<IUnknown*> managed;  // textures and buffers, whose GPU copies a reset drops
  bool stateDirty = true;
  StateBlock block{};
  bool blockKnown = false;
  // What the GL context was last given, so that unchanged states cost no calls.
  struct {
    int blend = -1, depthTest = -1, depthMask = -1, cull = -1;
    GLenum srcBlend = 0, destBlend = 0, equation = 0, depthFunc = 0, cullFace = 0;
    GLint scissor[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    GLuint texture = ~0u, arrayBuffer = ~0u;
    GLuint pointerBuffer = ~0u;  // the buffer the vertex attribute pointers read
    size_t vertexOffset = ~size_t(0);
    UINT vertexStride = 0;
    DWORD vertexFvf = ~0u, vertexSet = ~0u;
  } cache;
  // Triangles drawn from memory under one state, gathered into one draw.
  std::vector<uint32_t> batch;
  size_t batchFirstVertex = 0;
  size_t batchVertexEnd = 0;  // where the batch's vertices end in the stream
  UINT batchStride = 0;
  std::vector<uint32_t> pixelsOfFrame;  // a frame read back to be shown without a GL surface
  std::vector<uint32_t> overlayRows;
  EGLint swapInterval = -1;  // as last given to EGL
};
