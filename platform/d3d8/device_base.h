// What every Direct3D 8 device on Linux holds and answers alike, whichever draws the pixels: its
// creation and present parameters, the back buffer it hands out, the states, transforms, viewport,
// material and textures it keeps, the resources it creates, and being lost and reset. A state a
// draw reads is about to change: the device hears of it first (StatesChanging, StageChanging), so
// one that gathers draws can draw them under the old state. Private to platform/d3d8.
#pragma once
#include <d3d8.h>

#include <cstring>
#include <memory>

#include "platform/d3d8/device_bindings.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/pixel_formats.h"

enum Health { kHealthy, kLost, kNotReset };

template <class Device, class Surface, class Texture, class VertexBuffer, class IndexBuffer>
struct DeviceBase : DeviceBindings<VertexBuffer, IndexBuffer> {
  DeviceBase(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
             const D3DPRESENT_PARAMETERS& presentParameters)
      : direct3D(owner),
        creation{D3DADAPTER_DEFAULT, type, focusWindow, behaviorFlags},
        parameters(presentParameters) {
    direct3D->AddRef();
  }
  ~DeviceBase() override { direct3D->Release(); }

  // Whether textures can be made to draw into (D3DUSAGE_RENDERTARGET); a device that can says so.
  static constexpr bool kDrawsIntoTextures = false;
  // The size of the surface draws go to; a device that draws into textures says which.
  void TargetSize(UINT* width, UINT* height) const {
    *width = parameters.BackBufferWidth;
    *height = parameters.BackBufferHeight;
  }

  virtual void StatesChanging() {}
  // Texture stage `stage`'s texture or states are about to change.
  virtual void StageChanging(DWORD) {}
  // Draws `primitiveCount` primitives of `vertexCount` vertices in memory, `stride` bytes apart,
  // indexed when `indexData` is given (its indices less `indexBase` index `vertices`).
  virtual HRESULT DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                                 UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) = 0;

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
  HRESULT WINAPI GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) override {
    if (!out || index >= parameters.BackBufferCount) return D3DERR_INVALIDCALL;
    *out = backBuffer.get();
    this->AddRef();
    return D3D_OK;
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
    DrawPending(Self());
    inScene = false;
    return D3D_OK;
  }
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                                 UINT stride) override {
    int count = VertexCountFor(type, primitiveCount);
    if (count < 0) return D3DERR_INVALIDCALL;
    return DrawFromMemory(type, primitiveCount, static_cast<const uint8_t*>(data), stride, UINT(count), nullptr,
                          D3DFMT_UNKNOWN, 0);
  }
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                        UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                        const void* vertexData, UINT stride) override {
    if (!indexData || !vertexData) return D3DERR_INVALIDCALL;
    const uint8_t* first = static_cast<const uint8_t*>(vertexData) + size_t(minIndex) * stride;
    return DrawFromMemory(type, primitiveCount, first, stride, vertexCount, indexData, indexFormat, minIndex);
  }

  // ---- resources
  HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8** texture) override {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > UINT(kMaxSurfaceSide) || height > UINT(kMaxSurfaceSide) ||
        !IsColorFormat(format)) {
      return D3DERR_INVALIDCALL;
    }
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    // A texture drawn into lives where the device draws: in the default pool, on a device that can.
    if ((usage & D3DUSAGE_RENDERTARGET) && (!Device::kDrawsIntoTextures || pool != D3DPOOL_DEFAULT)) {
      return D3DERR_INVALIDCALL;
    }
    *texture = new Texture(Self(), width, height, levels, usage, format, pool);
    return D3D_OK;
  }
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFormat, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0) return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(
        Self(), D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, vertexFormat});
    return D3D_OK;
  }
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *buffer = new IndexBuffer(Self(), D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
  }
  HRESULT WINAPI CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DVolumeTexture8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                           IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }

  // ---- states
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = TransformSlot(state);
    if (slot && std::memcmp(slot, matrix, sizeof *matrix) != 0) {
      StatesChanging();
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
    UINT width, height;
    Self()->TargetSize(&width, &height);
    if (uint64_t(newViewport->X) + newViewport->Width > width || uint64_t(newViewport->Y) + newViewport->Height > height) {
      return D3DERR_INVALIDCALL;
    }
    StatesChanging();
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
    StatesChanging();
    material = *newMaterial;
    return D3D_OK;
  }
  HRESULT WINAPI GetMaterial(D3DMATERIAL8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = material;
    return D3D_OK;
  }
  // Lights are accepted and ignored: with lighting on, vertices get the ambient and emissive
  // terms only.
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (DWORD(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    if (renderStates[state] != value) {
      StatesChanging();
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
    StageChanging(stage);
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
      StageChanging(stage);
      stageStates[stage][type] = value;
    }
    return D3D_OK;
  }
  HRESULT WINAPI ValidateDevice(DWORD* passes) override {
    if (passes) *passes = 1;
    return D3D_OK;
  }
  HRESULT WINAPI SetVertexShader(DWORD handle) override {
    if (handle & 1) return D3DERR_INVALIDCALL;
    if (this->fvf != handle) {
      StatesChanging();
      this->fvf = handle;
    }
    return D3D_OK;
  }

  // ---- internals
  Device* Self() { return static_cast<Device*>(this); }
  HWND Window() const { return parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow; }
  D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state) {
    DWORD s = DWORD(state);
    if (s == DWORD(D3DTS_WORLD)) return &world;
    if (s == D3DTS_VIEW) return &view;
    if (s == D3DTS_PROJECTION) return &projection;
    if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &textureMatrices[s - D3DTS_TEXTURE0];
    return nullptr;
  }
  void SetDefaultStates() {
    FillDefaultStates(renderStates, stageStates, parameters, creation.BehaviorFlags);
    for (D3DMATRIX& m : textureMatrices) m = IdentityMatrix();
    world = view = projection = IdentityMatrix();
    viewport = D3DVIEWPORT8{0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
    material = D3DMATERIAL8{};
    this->fvf = 0;
  }
  void ReleaseBindings() {
    for (IDirect3DBaseTexture8*& texture : textures) {
      if (texture) texture->Release();
      texture = nullptr;
    }
    this->SetStreamSource(0, nullptr, 0);
    this->SetIndices(nullptr, 0);
  }
  // Whether the bound stream holds the `count` vertices (-1: a bad count) a DrawPrimitive from
  // `startVertex` reads.
  bool StreamHolds(UINT startVertex, int count) const {
    if (!this->stream || this->streamStride == 0 || count < 0) return false;
    return (uint64_t(startVertex) + UINT(count)) * this->streamStride <= this->stream->bytes.size();
  }
  // Whether the bound buffers hold the `count` indices (-1: a bad count) a DrawIndexedPrimitive
  // reads from `startIndex`, and the `vertexCount` vertices from `minIndex` they index.
  bool BuffersHold(UINT minIndex, UINT vertexCount, UINT startIndex, int count) const {
    if (!this->stream || !this->indices || this->streamStride == 0 || count < 0) return false;
    if ((uint64_t(startIndex) + UINT(count)) * IndexSize() > this->indices->bytes.size()) return false;
    uint64_t first = uint64_t(this->baseVertexIndex) + minIndex;
    return (first + vertexCount) * this->streamStride <= this->stream->bytes.size();
  }
  // A draw that leaves the picture as it is: the device is lost, or draws no triangles (points
  // and lines are not drawn; the system draws only triangles).
  bool DrawsNothing(D3DPRIMITIVETYPE type, UINT primitiveCount) const {
    if (health != kHealthy || primitiveCount == 0) return true;
    return type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN;
  }
  size_t IndexSize() const { return this->indices->desc.Format == D3DFMT_INDEX32 ? 4 : 2; }
  // Checks what Reset is given and completes it; the device changes nothing when this fails.
  HRESULT CheckReset(D3DPRESENT_PARAMETERS* presentParameters) {
    if (!presentParameters) return D3DERR_INVALIDCALL;
    if (health == kLost) return D3DERR_DEVICELOST;
    // Resources of the default pool die with the device's memory; the application must have
    // released them, or the reset fails, as it does on a real device.
    if (defaultPoolResources > 0) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS checked = *presentParameters;
    HRESULT result = CompletePresentParameters(checked, creation.hFocusWindow);
    if (FAILED(result)) return result;
    *presentParameters = checked;
    return D3D_OK;
  }
  // Answers D3DERR_DEVICELOST for the next `reports` calls of TestCooperativeLevel, then
  // D3DERR_DEVICENOTRESET until a reset.
  void Lose(int reports) {
    lostReports = reports;
    health = reports > 0 ? kLost : kNotReset;
  }
  // Full screen by its presentation interval; windowed by its swap effect, as Direct3D 8 has it.
  bool WaitsForRetrace() const {
    UINT interval = parameters.FullScreen_PresentationInterval;
    if (interval == D3DPRESENT_INTERVAL_ONE) return true;
    return parameters.Windowed ? parameters.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC
                               : interval == D3DPRESENT_INTERVAL_DEFAULT;
  }
  // Where application pixel x or y of the asked-for size lands in the back buffer.
  LONG PhysicalX(LONG x) const {
    return LONG(placement.pictureX + int64_t(x) * placement.pictureWidth / int64_t(parameters.BackBufferWidth));
  }
  LONG PhysicalY(LONG y) const {
    return LONG(placement.pictureY + int64_t(y) * placement.pictureHeight / int64_t(parameters.BackBufferHeight));
  }

  IDirect3D8* direct3D;
  D3DDEVICE_CREATION_PARAMETERS creation;
  D3DPRESENT_PARAMETERS parameters;
  // The same surface object throughout, as callers may hold it across a reset.
  std::unique_ptr<Surface> backBuffer;
  // The back buffer may be larger than the application asked for (the size of the window's
  // picture); the asked-for size maps onto `picture` in it, as a viewport would.
  BackBufferPlacement placement{};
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
};
