// The software device: creation, reset, the back buffer and the controls tests use.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/soft/soft_device.h"
#include "platform/d3d8/soft/software_device.h"
#include "hints.h"
#include "platform/win32/win32_display.h"

// ---------------------------------------------------------------------------------------------
// Creation and reset

SoftDevice::SoftDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       const D3DPRESENT_PARAMETERS& presentParameters)
    : DeviceBase(owner, type, focusWindow, behaviorFlags, presentParameters) {
  // Recorded runs drawn in full, to compare with those that redraw what changed.
  // Unset: tiles kept in large frames; 1: nothing kept; 0: tiles kept at every size.
  const int drawEverything = HintChoice("VESPERGLEN_DRAW_EVERYTHING", -1);
  // A hint of 1 turns off skipping of clear texels and covered pixels, so every pixel is shaded
  // for the comparison; any other value leaves skipping as it is.
  if (drawEverything == 1) SoftwareDeviceSkipUnchangedPixels(false);
  if (drawEverything == 0) SoftwareDeviceKeepTilesAtEverySize(true);
  CreateBuffers();
  SetDefaultStates();
}

SoftDevice::~SoftDevice() {
  // Recorded and held draws are flushed into the back buffer while its shared frame still exists,
  // and only then is that frame released.
  DrawRecorded(false);
  DrawIntoBackBuffer();
  // The percentage is printed only after at least one frame tile was counted, which also keeps the
  // division from being by zero; 250 redrawn of 1000 prints 25.0%.
  if (HintFlag(kHintVerbose) && tiles.frameTiles > 0) {
    std::fprintf(stderr, "The software device drew %.1f%% of its tiles again; the rest kept their pixels\n",
                 100.0 * double(tiles.redrawnTiles) / double(tiles.frameTiles));
  }
  ReleaseSharedFrame();
  ReleaseBindings();
}

void SoftDevice::CreateBuffers() {
  HWND window = Window();
  // The buffers take their size from the chosen placement, which may differ from the width and
  // height the present parameters ask for.
  placement = ChooseBackBuffer(window, int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  UINT width = UINT(placement.width);
  UINT height = UINT(placement.height);
  // Any shared frame from an earlier size is given back before a new one is allocated for the new
  // size.
  ReleaseSharedFrame();
  // On a reset the existing surface object is kept and only its format and size change.
  if (backBuffer) {
    backBuffer->format = parameters.BackBufferFormat;
    backBuffer->width = width;
    backBuffer->height = height;
  } else {
    backBuffer = std::make_unique<SoftSurface>(this, this, parameters.BackBufferFormat, width, height,
                                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  }
  // Drawn straight into memory the window's server reads, a frame is shown without a copy.
  backBuffer->shared = WinsysAllocateSharedFrame(window, int(width), int(height));
  // With a shared frame, the private pixel vector is swapped with an empty one to free its memory;
  // either way the buffer starts as opaque black.
  if (backBuffer->shared) {
    decltype(backBuffer->pixels)().swap(backBuffer->pixels);
    std::fill(backBuffer->shared, backBuffer->shared + backBuffer->PixelCount(), 0xFF000000u);
  } else {
    backBuffer->pixels.assign(backBuffer->PixelCount(), 0xFF000000u);
  }
  // A depthBits of 0 means no depth buffer. If the zero-filled allocation fails, depthBits drops
  // to 0 and drawing goes on without depth.
  depthBits = parameters.EnableAutoDepthStencil ? DepthBits(parameters.AutoDepthStencilFormat) : 0;
  depth.reset(depthBits ? static_cast<uint32_t*>(std::calloc(size_t(width) * height, sizeof(uint32_t))) : nullptr);
  if (!depth) depthBits = 0;
  // One object throughout, as for the back buffer; the depths themselves are `depth`.
  if (!depthSurface) {
    // The surface is made 1 by 1 and its pixel storage is emptied at once; the lines below give it
    // the real format and size.
    depthSurface = std::make_unique<SoftSurface>(this, this, D3DFMT_D16, 1, 1, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    decltype(depthSurface->pixels)().swap(depthSurface->pixels);
  }
  depthSurface->format = parameters.AutoDepthStencilFormat;
  depthSurface->width = width;
  depthSurface->height = height;
  sharedFrameCount = 0;
  // The buffers are new, so no kept tile or shared-frame count still matches their pixels.
  ForgetAllTiles();
}

HRESULT SoftDevice::Reset(D3DPRESENT_PARAMETERS* presentParameters) {
  HRESULT result = CheckReset(presentParameters);
  if (FAILED(result)) return result;
  parameters = *presentParameters;
  // Pending draws land in the old buffers before the bindings are released and the buffers are
  // rebuilt from the new parameters.
  DrawRecorded(false);
  DrawIntoBackBuffer();
  ReleaseBindings();
  CreateBuffers();
  SetDefaultStates();
  inScene = false;
  health = kHealthy;
  // A reset leaves the device outside a scene and healthy, and tests read resetCount to see that
  // it happened.
  ++resetCount;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Entry points for the resources: counting those a reset must see released

void DeviceAddResource(SoftDevice* device, IUnknown*, D3DPOOL pool) {
  // Other pools leave the count unchanged.
  if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolResources;
}

void DeviceRemoveResource(SoftDevice* device, IUnknown*, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) --device->defaultPoolResources;
}

IDirect3DDevice8* DeviceInterface(SoftDevice* device) { return device; }

// ---------------------------------------------------------------------------------------------
// Creation and test controls

IDirect3DDevice8* CreateSoftDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                   const D3DPRESENT_PARAMETERS& parameters) {
  return new SoftDevice(direct3D, type, focusWindow, behaviorFlags, parameters);
}

void SoftwareDeviceLose(IDirect3DDevice8* device, int lostReports) {
  // The device must come from CreateSoftDevice, since the cast does not check its type.
  static_cast<SoftDevice*>(device)->Lose(lostReports);
}

int SoftwareDeviceResetCount(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->resetCount; }

int SoftwareDevicePresentCount(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->presentCount; }

void SoftwareDeviceTilesRedrawn(IDirect3DDevice8* device, uint64_t* redrawn, uint64_t* all) {
  // These are the same totals the destructor reports as a percentage.
  const TileRecord& tiles = static_cast<SoftDevice*>(device)->tiles;
  *redrawn = tiles.redrawnTiles;
  *all = tiles.frameTiles;
}

int SoftwareDeviceHeldDraws(IDirect3DDevice8* device) { return int(static_cast<SoftDevice*>(device)->held.size()); }

void SoftwareDeviceBackBufferSize(IDirect3DDevice8* device, int* width, int* height) {
  SoftDevice* d = static_cast<SoftDevice*>(device);
  *width = int(d->backBuffer->width);
  *height = int(d->backBuffer->height);
}

