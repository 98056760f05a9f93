// What every Direct3D 8 device on Linux shares, whichever draws the pixels: the adapter, the
// checks of present parameters, the back buffer's size, the default states and the vertex
// formats. Private to platform/d3d8.
#pragma once
#include <d3d8.h>

#include <cstdint>

#include "platform/win32/win32_display.h"

constexpr int kRenderStateCount = 256;
constexpr int kStageCount = 8;
constexpr int kStageStateCount = 32;
// The widest and tallest texture a device accepts.
constexpr int kMaxSurfaceSide = 4096;
// The widest and tallest back buffer: an 8K screen (7680 x 4320) is drawn at its own size.
constexpr int kMaxBackBufferSide = 8192;

// The adapter's mode list, shared by every Direct3D object.
int AdapterModeCount();
const D3DDISPLAYMODE& AdapterMode(int index);

// Checks present parameters as CreateDevice and Reset do, filling in what a windowed device
// may leave zero (size from the window, format from the desktop, one back buffer).
HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS& parameters, HWND focusWindow);

// The back buffer a device that asks for `logicalWidth` x `logicalHeight` draws into: the asked-for
// size, or one set by AdapterForceBackBufferSize.
BackBufferPlacement ChooseBackBuffer(HWND window, int logicalWidth, int logicalHeight);
// `placement` scaled down, its shape and the picture's place in it kept, so that neither side
// passes `largestSide`: the most the device can draw, shown scaled up to the screen. Each size
// cut so is said once on stderr.
BackBufferPlacement LimitBackBuffer(const BackBufferPlacement& placement, int largestSide);

// The states of a new or reset device, as Direct3D 8 documents their defaults.
void FillDefaultStates(DWORD renderStates[kRenderStateCount], DWORD stageStates[kStageCount][kStageStateCount],
                       const D3DPRESENT_PARAMETERS& parameters, DWORD behaviorFlags);

D3DMATRIX IdentityMatrix();
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);
DWORD FloatBits(float f);
float BitsFloat(DWORD d);

// Where the parts of a vertex sit, from its flexible vertex format code.
struct VertexLayout {
  bool valid;
  bool pretransformed;
  int diffuse;   // byte offset, or -1
  int specular;  // byte offset, or -1
  int texCoords[8];
  int texCount;
};

VertexLayout ParseFvf(DWORD fvf);
// Vertices `primitives` primitives of `type` take; -1 for an unknown type.
int VertexCountFor(D3DPRIMITIVETYPE type, UINT primitives);
// Which vertex corner n of a triangle list, strip or fan is: odd strip triangles run the other
// way, so that all keep one winding.
void TriangleCorners(D3DPRIMITIVETYPE type, UINT primitive, int corners[3]);

// The frame-rate overlay of --fps, in the lower left corner of a frame of `height` rows.
bool FrameRateOverlayShown();
// The first row the overlay may touch.
int FrameRateOverlayTop(int height);
// Counts the frame and draws the overlay into `pixels`, which hold the frame's rows from
// `firstRow` (at most FrameRateOverlayTop) to its last, `pitch` pixels apart.
void DrawFrameRateOverlay(uint32_t* pixels, int width, int height, int pitch, int firstRow);
