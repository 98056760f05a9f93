// The software IDirect3DDevice8. Private to platform/d3d8/soft: its parts (creation, states,
// resources, drawing, presentation) are defined in the soft_*.cpp files beside it.
#pragma once
#include <d3d8.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/d3d8/device_bindings.h"
#include "platform/d3d8/soft/draw_workers.h"
#include "platform/d3d8/soft/soft_objects.h"

enum Health { kHealthy, kLost, kNotReset };

struct SoftDevice final : DeviceBindings<SoftVertexBuffer, SoftIndexBuffer> {
  SoftDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
             const D3DPRESENT_PARAMETERS& presentParameters);
  ~SoftDevice();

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
  HRESULT WINAPI TestCooperativeLevel() override;
  HRESULT WINAPI GetDirect3D(IDirect3D8** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = direct3D;
    direct3D->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI GetDisplayMode(D3DDISPLAYMODE* mode) override;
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
                               IDirect3DTexture8** texture) override;
  HRESULT WINAPI CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DVolumeTexture8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) override;
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) override;
  HRESULT WINAPI CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL,
                                    IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                           IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI GetRenderTarget(IDirect3DSurface8** out) override { return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out); }
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface8** out) override {
    if (out) *out = nullptr;
    return D3DERR_NOTFOUND;
  }
  HRESULT WINAPI BeginScene() override {
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    // A frame nobody will see is not drawn either: its clears and draws are dropped. Everything
    // else (states, resources, the present) goes on as usual.
    HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow;
    unseen = window != nullptr && !Win32FrameSeen(window);
    return D3D_OK;
  }
  HRESULT WINAPI EndScene() override {
    if (!inScene) return D3DERR_INVALIDCALL;
    DrawRecorded();
    inScene = false;
    return D3D_OK;
  }
  HRESULT WINAPI Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT WINAPI SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT WINAPI GetViewport(D3DVIEWPORT8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
  }
  HRESULT WINAPI SetMaterial(const D3DMATERIAL8* newMaterial) override {
    if (!newMaterial) return D3DERR_INVALIDCALL;
    material = *newMaterial;
    return D3D_OK;
  }
  HRESULT WINAPI GetMaterial(D3DMATERIAL8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = material;
    return D3D_OK;
  }
  // Lights are accepted and ignored: with lighting on, vertices get the ambient and emissive
  // terms only (see LightVertex).
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (DWORD(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    renderStates[state] = value;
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
    stageStates[stage][type] = value;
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
    fvf = handle;
    return D3D_OK;
  }

  // ---- internals
  void CreateBuffers();
  void FollowWindowSize();
  void SetDefaultStates();
  LONG PhysicalX(LONG x) const;
  LONG PhysicalY(LONG y) const;
  void ReleaseBindings();
  RasterVertex FetchVertex(const uint8_t* vertex, const VertexLayout& layout, const D3DMATRIX& transform,
                           const D3DMATRIX* textureTransform) const;
  void LightVertex(RasterVertex& v, const uint8_t* vertex, const VertexLayout& layout) const;
  void BuildRasterState(bool pretransformed);
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
               UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase);
  bool AssembleTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount, const void* indexData,
                         D3DFORMAT indexFormat, UINT indexBase);
  bool Holdable() const;
  void Hold();
  void DrawHeld(int coverIndex);
  void RecordDraw(const RasterState& state, const RasterVertex* corners, size_t cornerCount, int coverIndex);
  void RecordClear(const RECT& area, DWORD flags, D3DCOLOR color, uint32_t depthValue);
  void DrawRecorded();
  void DrawFrame();
  void DrawBand(int band, int bandCount);
  void ReleaseSharedFrame();

  ULONG references = 1;
  IDirect3D8* direct3D;
  D3DDEVICE_CREATION_PARAMETERS creation;
  D3DPRESENT_PARAMETERS parameters;
  std::unique_ptr<SoftSurface> backBuffer;
  // The back buffer may be larger than the application asked for (the size of the window's
  // picture); the asked-for size maps onto `picture` in it, as a viewport would.
  BackBufferPlacement placement;
  // Zeroed by the system (calloc): pages of a depth buffer that no draw tests or writes are never
  // touched, so a large screen whose frames keep depth off pays no memory for it.
  struct FreeDepth {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t[], FreeDepth> depth;
  int depthBits = 0;
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageCount][kStageStateCount];
  D3DMATRIX world, view, projection, textureMatrices[kStageCount];
  D3DVIEWPORT8 viewport;
  D3DMATERIAL8 material;
  IDirect3DBaseTexture8* textures[kStageCount] = {};
  bool inScene = false;
  Health health = kHealthy;
  int lostReports = 0;
  int resetCount = 0;
  int presentCount = 0;
  bool unseen = false;  // the window was not seen when the scene began: draw nothing in it
  int defaultPoolResources = 0;
  RasterState raster;
  RasterContext context;
  std::vector<RasterVertex> transformed;  // reused by every draw; grows only
  std::vector<RasterVertex> assembled;    // the draw's triangles, three corners each
  // Draws that only replace pixels wait for the next draw: where it covers them with opaque
  // texels (the picture in front of the sky and the water), they are not shaded at all.
  struct HeldDraw {
    RasterState state;
    size_t firstCorner, cornerCount;
  };
  std::vector<HeldDraw> held;
  std::vector<RasterVertex> heldCorners;
  // The frame's clears and draws in order, recorded as they come and drawn together when the
  // scene ends or before anything reads or changes what they use. A large frame is drawn by
  // bands of rows on every thread (see OwnsRow), each band replaying every command on its rows,
  // so the pixels are those one thread draws.
  struct FrameCommand {
    bool clear;
    RasterState state;             // a draw's
    size_t firstCorner, cornerCount;
    int cover;                     // index into `covers`, or -1
    RECT area;                     // a clear's, in back-buffer pixels
    DWORD clearFlags;
    D3DCOLOR color;
    uint32_t depthValue;
  };
  std::vector<FrameCommand> frame;
  std::vector<RasterVertex> frameCorners;
  std::vector<OpaqueCover> covers;  // reused from frame to frame; the first `coverCount` are this frame's
  int coverCount = 0;
  std::unique_ptr<DrawWorkers> workers;
  std::vector<std::unique_ptr<RasterContext>> bandContexts;
  int threadsUsed = 1;  // for the frame drawn last
  int bandsUsed = 1;
};
