// The software IDirect3DDevice8: what it does beyond what every device does (device_base.h). Private
// to platform/d3d8/soft: its parts (creation, resources, drawing, presentation) are defined in the
// soft_*.cpp files beside it.
#pragma once
#include <d3d8.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/d3d8/device_base.h"
#include "platform/d3d8/soft/draw_workers.h"
#include "platform/d3d8/soft/soft_objects.h"
#include "platform/d3d8/soft/soft_tiles.h"

struct SoftDevice final : DeviceBase<SoftDevice, SoftSurface, SoftTexture, SoftVertexBuffer, SoftIndexBuffer> {
  SoftDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
             const D3DPRESENT_PARAMETERS& presentParameters);
  ~SoftDevice() override;

  // ---- IDirect3DDevice8
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
  HRESULT WINAPI Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) override;
  HRESULT WINAPI BeginScene() override {
    HRESULT result = DeviceBase::BeginScene();
    // A frame nobody will see is not drawn either: its clears and draws are dropped. Everything
    // else (states, resources, the present) goes on as usual.
    if (SUCCEEDED(result)) unseen = Window() != nullptr && !WinsysFrameSeen(Window());
    return result;
  }
  HRESULT WINAPI EndScene() override {
    if (inScene) DrawRecorded(true);
    return DeviceBase::EndScene();
  }
  HRESULT WINAPI Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
  HRESULT WINAPI GetRenderTarget(IDirect3DSurface8** out) override;
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface8** out) override;
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                      UINT primitiveCount) override;

  // ---- internals
  static constexpr bool kDrawsIntoTextures = true;
  SoftSurface* Target() const { return target ? target : backBuffer.get(); }
  void TargetSize(UINT* width, UINT* height) const;
  // Where the application's pixel x or y lands in the target: a texture is drawn as it is asked.
  LONG TargetX(LONG x) const { return target ? x : PhysicalX(x); }
  LONG TargetY(LONG y) const { return target ? y : PhysicalY(y); }
  void DrawIntoBackBuffer();
  void CreateBuffers();
  void FollowWindowSize();
  RasterVertex FetchVertex(const uint8_t* vertex, const VertexLayout& layout, const D3DMATRIX& transform,
                           const D3DMATRIX* textureTransform) const;
  void LightVertex(RasterVertex& v, const uint8_t* vertex, const VertexLayout& layout) const;
  void BuildRasterState(bool pretransformed);
  HRESULT DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                         UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) override;
  bool AssembleTriangles(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount, const void* indexData,
                         D3DFORMAT indexFormat, UINT indexBase);
  bool Holdable() const;
  void Hold();
  void DrawHeld(int coverIndex);
  void RecordDraw(const RasterState& state, SoftTexture* texture, const RasterVertex* corners, size_t cornerCount,
                  int coverIndex);
  SoftTexture* BoundTexture() const {
    return static_cast<SoftTexture*>(static_cast<IDirect3DTexture8*>(textures[0]));
  }
  void RecordClear(const RECT& area, DWORD flags, D3DCOLOR color, uint32_t depthValue);
  void DrawRecorded(bool frameEnd);
  void DrawFrame(bool frameEnd = false);
  void SignFrame();
  bool ReplacesPixels(const RasterState& state, const RasterVertex* corners, size_t cornerCount);
  void DrawBand(int band, int bandCount);
  void ReleaseSharedFrame();
  void ForgetAllTiles();
  void KeepSharedFrameWhole(uint32_t* next);
  void PresentFrame(HWND window, bool waitForRetrace);

  // Zeroed by the system (calloc): pages of a depth buffer that no draw tests or writes are never
  // touched, so a large screen whose frames keep depth off pays no memory for it.
  struct FreeDepth {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t[], FreeDepth> depth;
  int depthBits = 0;
  // The depth buffer as the surface SetRenderTarget takes; it holds no pixels of its own.
  std::unique_ptr<SoftSurface> depthSurface;
  bool depthBound = true;  // draws test and write `depth` (SetRenderTarget may unbind it)
  // A texture level draws go to, held while it is; null: the back buffer.
  SoftSurface* target = nullptr;
  int resetCount = 0;
  int presentCount = 0;
  bool unseen = false;  // the window was not seen when the scene began: draw nothing in it
  RasterState raster;
  RasterContext context;
  std::vector<RasterVertex> transformed;  // reused by every draw; grows only
  std::vector<RasterVertex> assembled;    // the draw's triangles, three corners each
  // Draws that only replace pixels wait for the next draw: where it covers them with opaque
  // texels (the picture in front of the sky and the water), they are not shaded at all.
  struct HeldDraw {
    RasterState state;
    SoftTexture* texture;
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
    SoftTexture* texture;          // the one `state` reads, for what its texels cover
    size_t firstCorner, cornerCount;
    int cover;                     // index into `covers`, or -1
    RECT area;                     // a clear's, in back-buffer pixels
    DWORD clearFlags;
    D3DCOLOR color;
    uint32_t depthValue;
  };
  std::vector<FrameCommand> frame;
  uint64_t QuadHash(const FrameCommand& command) const;
  const uint8_t* CoveredTilesOf(uint64_t quadHash, const FrameCommand& command, const OpaqueCover* cover);
  std::vector<RasterVertex> frameCorners;
  std::vector<OpaqueCover> covers;  // reused from frame to frame; the first `coverCount` are this frame's
  OpaqueCover signCover;             // what a draw covers whole, for the tiles' signatures
  struct CoverMemo {
    uint64_t hash = 0;  // the quad's (see QuadHash)
    bool covers = false;
    std::vector<uint8_t> tiles;
    uint32_t usedAt = 0;  // the tile serial of its last use
  };
  CoverMemo coverMemos[16];
  int coverCount = 0;
  std::unique_ptr<DrawWorkers> workers;
  std::vector<std::unique_ptr<RasterContext>> bandContexts;
  int threadsUsed = 1;  // for the frame drawn last
  int bandsUsed = 1;
  // Frames redraw only the tiles whose clears and draws changed (see soft_tiles.h); their pixels
  // stay in the back buffer from frame to frame, whatever the swap effect says.
  TileRecord tiles;
  bool drawingChangedTiles = false;  // the frame being drawn keeps tiles
  uint64_t backBufferStamp = 0;  // the back buffer's as last drawn: another stamp means it was written
  // Shared frames handed out by the window, each with the tile serial up to which it holds the frame.
  struct SharedFrameState {
    uint32_t* pixels;
    uint32_t serial;
  };
  static constexpr int kMostSharedFrames = 4;
  SharedFrameState sharedFrames[kMostSharedFrames] = {};
  int sharedFrameCount = 0;
};
