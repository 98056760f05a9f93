// The OpenGL device's class, shared by the files that cut it: gl_device.cpp (creation and the
// device table), gl_states.cpp, gl_draw.cpp and gl_present.cpp.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/d3d8/device_bindings.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/gl/gl_context.h"
#include "platform/d3d8/gl/gl_objects.h"
#include "platform/d3d8/pixel_formats.h"
#include "platform/win32/win32_display.h"

enum Health { kHealthy, kLost, kNotReset };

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

struct GlDevice final : DeviceBindings<GlVertexBuffer, GlIndexBuffer> {
  GlDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
           const D3DPRESENT_PARAMETERS& presentParameters, const GlContext& glContext);
  ~GlDevice();
  bool Start(char* why, size_t whySize);

  // ---- IUnknown
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  // ---- IDirect3DDevice8
  HRESULT WINAPI TestCooperativeLevel() override {
    if (health == kLost) {
      if (--lostReports <= 0) health = kNotReset;
      return D3DERR_DEVICELOST;
    }
    return health == kNotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
  }
  HRESULT WINAPI GetDirect3D(IDirect3D8** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = direct3D;
    direct3D->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI GetDisplayMode(D3DDISPLAYMODE* mode) override {
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{parameters.BackBufferWidth, parameters.BackBufferHeight,
                           parameters.FullScreen_RefreshRateInHz, parameters.BackBufferFormat};
    return D3D_OK;
  }
  HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = creation;
    return D3D_OK;
  }
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
  HRESULT WINAPI Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) override;
  HRESULT WINAPI GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) override {
    if (!out || index >= parameters.BackBufferCount) return D3DERR_INVALIDCALL;
    *out = backBuffer.get();
    AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8** texture) override {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > UINT(kMaxSurfaceSide) || height > UINT(kMaxSurfaceSide) ||
        !IsColorFormat(format)) {
      return D3DERR_INVALIDCALL;
    }
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    *texture = new GlTexture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
  }
  HRESULT WINAPI CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DVolumeTexture8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFormat, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(this, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, vertexFormat});
    return D3D_OK;
  }
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *buffer = new GlIndexBuffer(this, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
  }
  HRESULT WINAPI CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL,
                                    IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                           IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI GetRenderTarget(IDirect3DSurface8** out) override {
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out);
  }
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface8** out) override {
    if (out) *out = nullptr;
    return D3DERR_NOTFOUND;
  }
  HRESULT WINAPI BeginScene() override {
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
  }
  HRESULT WINAPI EndScene() override {
    if (!inScene) return D3DERR_INVALIDCALL;
    Flush();
    inScene = false;
    return D3D_OK;
  }
  HRESULT WINAPI Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = TransformSlot(state);
    if (slot && std::memcmp(slot, matrix, sizeof *matrix) != 0) {
      Changed();
      *slot = *matrix;
    }
    return D3D_OK;
  }
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    D3DMATRIX* slot = TransformSlot(state);
    if (!matrix || !slot) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
  }
  HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    D3DMATRIX* slot = TransformSlot(state);
    if (!matrix || !slot) return D3DERR_INVALIDCALL;
    D3DMATRIX product = MultiplyMatrices(*matrix, *slot);
    return SetTransform(state, &product);
  }
  HRESULT WINAPI SetViewport(const D3DVIEWPORT8* newViewport) override {
    if (!newViewport || newViewport->Width == 0 || newViewport->Height == 0) return D3DERR_INVALIDCALL;
    if (uint64_t(newViewport->X) + newViewport->Width > parameters.BackBufferWidth ||
        uint64_t(newViewport->Y) + newViewport->Height > parameters.BackBufferHeight) {
      return D3DERR_INVALIDCALL;
    }
    Changed();
    viewport = *newViewport;
    return D3D_OK;
  }
  HRESULT WINAPI GetViewport(D3DVIEWPORT8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
  }
  HRESULT WINAPI SetMaterial(const D3DMATERIAL8* newMaterial) override {
    if (!newMaterial) return D3DERR_INVALIDCALL;
    Changed();
    material = *newMaterial;
    return D3D_OK;
  }
  HRESULT WINAPI GetMaterial(D3DMATERIAL8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = material;
    return D3D_OK;
  }
  // Lights are accepted and ignored, as by the software device.
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (DWORD(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    if (renderStates[state] != value) {
      Changed();
      renderStates[state] = value;
    }
    return D3D_OK;
  }
  HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (DWORD(state) >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = renderStates[state];
    return D3D_OK;
  }
  HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture8** out) override {
    if (stage >= kStageCount || !out) return D3DERR_INVALIDCALL;
    *out = textures[stage];
    if (*out) (*out)->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    if (stage >= kStageCount) return D3DERR_INVALIDCALL;
    if (textures[stage] == texture) return D3D_OK;
    if (stage == 0) Changed();
    if (texture) texture->AddRef();
    if (textures[stage]) textures[stage]->Release();
    textures[stage] = texture;
    return D3D_OK;
  }
  HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (stage >= kStageCount || DWORD(type) >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return D3D_OK;
  }
  HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (stage >= kStageCount || DWORD(type) >= kStageStateCount) return D3DERR_INVALIDCALL;
    if (stageStates[stage][type] != value) {
      if (stage == 0) Changed();
      stageStates[stage][type] = value;
    }
    return D3D_OK;
  }
  HRESULT WINAPI ValidateDevice(DWORD* passes) override {
    if (passes) *passes = 1;
    return D3D_OK;
  }
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                      UINT primitiveCount) override;
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                                 UINT stride) override;
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                        UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                        const void* vertexData, UINT stride) override;
  HRESULT WINAPI SetVertexShader(DWORD handle) override {
    if (handle & 1) return D3DERR_INVALIDCALL;
    if (fvf != handle) {
      Changed();
      fvf = handle;
    }
    return D3D_OK;
  }

  // ---- internals
  D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);
  // A state a draw reads is about to change: the batch so far is drawn under the old one.
  void Changed() {
    Flush();
    stateDirty = true;
  }
  void SetDefaultStates();
  void ReleaseBindings();
  void CreateBackBuffer();
  void DestroyBackBuffer();
  LONG PhysicalX(LONG x) const;
  LONG PhysicalY(LONG y) const;
  HWND Window() const { return parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow; }
  void ApplyState();
  void ApplyTexture(GlTexture* texture);
  void BindVertices(GLuint buffer, size_t offset, UINT stride, const VertexLayout& layout);
  size_t Stream(GLenum target, GLuint buffer, GLsizeiptr capacity, size_t* head, const void* data, size_t bytes,
                size_t alignment);
  HRESULT DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                         UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase);
  void Flush();
  void SetScissor(GLint x, GLint y, GLsizei width, GLsizei height);
  void ShowFrame(bool waitForRetrace);
  void ShowOnOutputs(bool waitForRetrace);
  void DrawOverlay();

  ULONG references = 1;
  IDirect3D8* direct3D;
  D3DDEVICE_CREATION_PARAMETERS creation;
  D3DPRESENT_PARAMETERS parameters;
  GlContext context;
  BackBufferPlacement placement{};
  std::unique_ptr<GlSurface> backBuffer;
  GLuint framebuffer = 0, colorTexture = 0, depthBuffer = 0;
  int depthBits = 0;
  GLuint program = 0, vertexArray = 0, stateBuffer = 0, streamVertices = 0, streamIndices = 0;
  size_t vertexHead = 0, indexHead = 0;
  bool mirrorClamp = false;
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageCount][kStageStateCount];
  D3DMATRIX world, view, projection, textureMatrices[kStageCount];
  D3DVIEWPORT8 viewport;
  D3DMATERIAL8 material;
  IDirect3DBaseTexture8* textures[kStageCount] = {};
  bool inScene = false;
  Health health = kHealthy;
  int lostReports = 0;
  int defaultPoolResources = 0;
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
