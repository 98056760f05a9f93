// The software device: creation, reset, the back buffer and the controls tests use.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/soft/soft_device.h"
#include "platform/d3d8/soft/software_device.h"
#include "platform/win32/win32_display.h"

// ---------------------------------------------------------------------------------------------
// Creation, reset and states

SoftDevice::SoftDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       const D3DPRESENT_PARAMETERS& presentParameters)
    : direct3D(owner), creation{D3DADAPTER_DEFAULT, type, focusWindow, behaviorFlags}, parameters(presentParameters) {
  direct3D->AddRef();
  CreateBuffers();
  SetDefaultStates();
}

SoftDevice::~SoftDevice() {
  DrawRecorded();
  ReleaseSharedFrame();
  ReleaseBindings();
  direct3D->Release();
}

void SoftDevice::CreateBuffers() {
  HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow;
  placement = ChooseBackBuffer(window, int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  UINT width = UINT(placement.width);
  UINT height = UINT(placement.height);
  ReleaseSharedFrame();
  if (backBuffer) {
    backBuffer->format = parameters.BackBufferFormat;
    backBuffer->width = width;
    backBuffer->height = height;
  } else {
    backBuffer = std::make_unique<SoftSurface>(this, this, parameters.BackBufferFormat, width, height,
                                               D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  }
  // Drawn straight into memory the window's server reads, a frame is shown without a copy.
  backBuffer->shared = Win32AllocateSharedFrame(window, int(width), int(height));
  if (backBuffer->shared) {
    decltype(backBuffer->pixels)().swap(backBuffer->pixels);
    std::fill(backBuffer->shared, backBuffer->shared + backBuffer->PixelCount(), 0xFF000000u);
  } else {
    backBuffer->pixels.assign(backBuffer->PixelCount(), 0xFF000000u);
  }
  depthBits = parameters.EnableAutoDepthStencil ? DepthBits(parameters.AutoDepthStencilFormat) : 0;
  depth.reset(depthBits ? static_cast<uint32_t*>(std::calloc(size_t(width) * height, sizeof(uint32_t))) : nullptr);
  if (!depth) depthBits = 0;
}

void SoftDevice::ReleaseBindings() {
  for (IDirect3DBaseTexture8*& texture : textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
}

HRESULT SoftDevice::TestCooperativeLevel() {
  if (health == kLost) {
    if (--lostReports <= 0) health = kNotReset;
    return D3DERR_DEVICELOST;
  }
  return health == kNotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT SoftDevice::Reset(D3DPRESENT_PARAMETERS* presentParameters) {
  if (!presentParameters) return D3DERR_INVALIDCALL;
  if (health == kLost) return D3DERR_DEVICELOST;
  // Resources of the default pool die with the device's memory; the application must have
  // released them, or the reset fails, as it does on a real device.
  if (defaultPoolResources > 0) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS checked = *presentParameters;
  HRESULT result = CompletePresentParameters(checked, creation.hFocusWindow);
  if (FAILED(result)) return result;
  *presentParameters = checked;
  parameters = checked;
  DrawRecorded();
  ReleaseBindings();
  CreateBuffers();
  SetDefaultStates();
  inScene = false;
  health = kHealthy;
  ++resetCount;
  return D3D_OK;
}


LONG SoftDevice::PhysicalX(LONG x) const {
  return LONG(placement.pictureX + int64_t(x) * placement.pictureWidth / int64_t(parameters.BackBufferWidth));
}

LONG SoftDevice::PhysicalY(LONG y) const {
  return LONG(placement.pictureY + int64_t(y) * placement.pictureHeight / int64_t(parameters.BackBufferHeight));
}

HRESULT SoftDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  *mode = D3DDISPLAYMODE{parameters.BackBufferWidth, parameters.BackBufferHeight,
                         parameters.FullScreen_RefreshRateInHz, parameters.BackBufferFormat};
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Creation and test controls

IDirect3DDevice8* CreateSoftDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                   const D3DPRESENT_PARAMETERS& parameters) {
  return new SoftDevice(direct3D, type, focusWindow, behaviorFlags, parameters);
}

void SoftwareDeviceLose(IDirect3DDevice8* device, int lostReports) {
  SoftDevice* d = static_cast<SoftDevice*>(device);
  d->lostReports = lostReports;
  d->health = lostReports > 0 ? kLost : kNotReset;
}

int SoftwareDeviceResetCount(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->resetCount; }

int SoftwareDevicePresentCount(IDirect3DDevice8* device) { return static_cast<SoftDevice*>(device)->presentCount; }

int SoftwareDeviceHeldDraws(IDirect3DDevice8* device) { return int(static_cast<SoftDevice*>(device)->held.size()); }

void SoftwareDeviceBackBufferSize(IDirect3DDevice8* device, int* width, int* height) {
  SoftDevice* d = static_cast<SoftDevice*>(device);
  *width = int(d->backBuffer->width);
  *height = int(d->backBuffer->height);
}

