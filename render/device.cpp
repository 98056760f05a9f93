#include "render/device.h"

#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "record.h"
#include "render/drawing_space.h"
#include "render/render_states.h"

IDirect3D8* direct3D = nullptr;
IDirect3DDevice8* device = nullptr;
DisplayMode displayModes[kMaxDisplayModes];
int displayModeCount = 0;
DisplayMode currentMode;
D3DPRESENT_PARAMETERS presentParameters;
bool switchDisplayMode = false;
bool onDesktopMode = false;

namespace {

// Monitors were added, removed or changed: the next frame finds them anew.
bool displayChangePending = false;

const D3DFORMAT kDepthCandidates[] = {D3DFMT_D32,   D3DFMT_D16,   D3DFMT_D24S8,       D3DFMT_D24X4S4,
                                      D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D16_LOCKABLE};

D3DFORMAT ChooseDepthFormat(D3DFORMAT format) {
  for (D3DFORMAT candidate : kDepthCandidates) {
    if (SUCCEEDED(direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                              D3DRTYPE_SURFACE, candidate)) &&
        SUCCEEDED(direct3D->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, format, candidate))) {
      return candidate;
    }
  }
  return D3DFMT_UNKNOWN;
}

bool Listed(uint32_t bits, uint32_t width, uint32_t height) {
  for (int i = 0; i < displayModeCount; ++i) {
    const DisplayMode& m = displayModes[i];
    if (m.bits == bits && m.width == width && m.height == height) return true;
  }
  return false;
}

bool Accepts(const D3DDISPLAYMODE& mode, uint32_t* bits) {
  if (mode.Width < 640 || mode.Height < 480) return false;
  float aspect = float(mode.Width) / float(mode.Height);
  if (std::fabs(aspect - 1.33f) > 0.01f) return false;
  if (mode.Format == D3DFMT_X8R8G8B8) {
    *bits = 32;
  } else if (mode.Format == D3DFMT_R5G6B5) {
    *bits = 16;
  } else {
    return false;
  }
  return !Listed(*bits, mode.Width, mode.Height);
}

uint32_t BitsOf(D3DFORMAT format) { return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ? 16 : 32; }

// The desktop's own mode: where no switch is wanted, and where the display lists no 4:3 mode at
// all (wide laptop panels, virtual machines, remote sessions).
DisplayMode DesktopDisplayMode() {
  D3DDISPLAYMODE desktop;
  if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) return DisplayMode{};
  return DisplayMode{desktop.Width, desktop.Height, BitsOf(desktop.Format), desktop.Format,
                     ChooseDepthFormat(desktop.Format)};
}

// Without a depth format the device gets no depth buffer rather than an invalid one; the saver
// draws with depth testing off anyway.
void FillDepth(D3DPRESENT_PARAMETERS& p) {
  p.EnableAutoDepthStencil = currentMode.depthFormat != D3DFMT_UNKNOWN;
  p.AutoDepthStencilFormat = currentMode.depthFormat;
}

}  // namespace

void EnumerateDisplayModes() {
  displayModeCount = 0;
  UINT count = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  for (UINT i = 0; i < count && displayModeCount < kMaxDisplayModes; ++i) {
    D3DDISPLAYMODE mode;
    if (FAILED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) continue;
    uint32_t bits = 0;
    if (!Accepts(mode, &bits)) continue;
    displayModes[displayModeCount++] =
        DisplayMode{mode.Width, mode.Height, bits, mode.Format, ChooseDepthFormat(mode.Format)};
  }
}

void SelectDisplayMode() {
  onDesktopMode = displayModeCount == 0;
  if (onDesktopMode) {
    currentMode = DesktopDisplayMode();
    return;
  }
  uint32_t bits = prefer32Bit ? 32 : 16;
  for (int i = 0; i < displayModeCount; ++i) {
    const DisplayMode& m = displayModes[i];
    if (m.bits == bits && m.width == uint32_t(windowWidth) && m.height == uint32_t(windowHeight)) {
      currentMode = m;
      return;
    }
  }
  currentMode = displayModes[0];
}

void PreparePictureArea() {
  if (drawingSpace.boxed || drawingViewCount > 1) {
    // Clears reach only the viewport, and a discarded back buffer holds anything: the bars are
    // cleared whole every frame before the picture's area is set.
    D3DVIEWPORT8 whole = {0, 0, presentParameters.BackBufferWidth, presentParameters.BackBufferHeight, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
  }
  // Set every frame: the space may have been boxed before (a window that changed its shape).
  UseDrawingView(0);
}

void DesktopBackBufferSize(HWND window, UINT* width, UINT* height) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  *width = UINT(std::max<LONG>(1, client.right - client.left));
  *height = UINT(std::max<LONG>(1, client.bottom - client.top));
}

namespace {

// Windowed on the desktop's mode: the back buffer is the window's, and vertical sync comes from
// the swap effect, as Direct3D 8 has it for windowed devices.
void FillModeParameters(D3DPRESENT_PARAMETERS& p) {
  p.Windowed = onDesktopMode;
  p.BackBufferFormat = currentMode.format;
  FillDepth(p);
  if (onDesktopMode) {
    DesktopBackBufferSize(p.hDeviceWindow, &p.BackBufferWidth, &p.BackBufferHeight);
    p.SwapEffect = waitForVerticalSync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_DISCARD;
    p.BackBufferCount = 1;
    p.FullScreen_PresentationInterval = 0;
    return;
  }
  p.BackBufferWidth = currentMode.width;
  p.BackBufferHeight = currentMode.height;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.BackBufferCount = 0;
  p.FullScreen_PresentationInterval = waitForVerticalSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// A borderless topmost window over every monitor, so nothing of the desktop shows beside the
// pictures: one device and one present draw them all, in step, and input anywhere reaches it.
void CoverScreen(HWND window) {
  SetWindowPos(window, HWND_TOPMOST, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
               GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), SWP_NOACTIVATE);
}

}  // namespace

bool InitDevice(HWND window) {
  direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!direct3D) return false;
  displayModeCount = 0;
  if (switchDisplayMode) EnumerateDisplayModes();
  SelectDisplayMode();
  if (onDesktopMode) CoverScreen(window);
  presentParameters = D3DPRESENT_PARAMETERS{};
  presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  presentParameters.hDeviceWindow = window;
  presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  presentParameters.FullScreen_RefreshRateInHz = 0;
  FillModeParameters(presentParameters);
  FindViewAreas(window, onDesktopMode);
  HRESULT result = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters, &device);
  if (FAILED(result)) {
    device = nullptr;
    MessageBoxA(nullptr, "Can't init Direct3D", "Initialization failed", MB_OK);
    return false;
  }
  ApplyDefaultRenderStates();
  return true;
}

void ResetDevice() {
  SelectDisplayMode();
  FillModeParameters(presentParameters);
  FindViewAreas(presentParameters.hDeviceWindow, onDesktopMode);
  device->Reset(&presentParameters);
  ApplyDefaultRenderStates();
}

void DisplayChanged() {
  if (!onDesktopMode || device == nullptr) return;
  CoverScreen(presentParameters.hDeviceWindow);
  displayChangePending = true;
}

void FollowWindowSize() {
  if (!onDesktopMode) return;
  UINT width = 0, height = 0;
  DesktopBackBufferSize(presentParameters.hDeviceWindow, &width, &height);
  if (!displayChangePending && width == presentParameters.BackBufferWidth &&
      height == presentParameters.BackBufferHeight) {
    return;
  }
  displayChangePending = false;
  ResetDevice();
}

void PresentFrame() {
  RecordBeforePresent(device);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  RecordAfterPresent(device);
  if (device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return;
  if (onDesktopMode) {
    // The display may have changed meanwhile: the window covers it again first, so the reset
    // takes the window's new size.
    CoverScreen(saverWindow);
    ResetDevice();
    return;
  }
  ResetDevice();
  int x = GetSystemMetrics(SM_CXSCREEN) / 2 - windowWidth / 2;
  int y = GetSystemMetrics(SM_CYSCREEN) / 2 - windowHeight / 2;
  SetWindowPos(saverWindow, HWND_NOTOPMOST, x, y, windowWidth, windowHeight, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

void ReleaseDevice() {
  if (device) {
    // Bindings hold the bound resources, which hold the device: without unbinding, the device
    // and its last texture keep each other alive after the tables release theirs at exit.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    device->Release();
  }
  device = nullptr;
  onDesktopMode = false;
  viewAreaCount = 0;
  if (direct3D) direct3D->Release();
  direct3D = nullptr;
}
