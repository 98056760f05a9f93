#include "render/device.h"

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
bool pictureBoxed = false;

namespace {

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

// Displays that list no 4:3 mode at all (wide laptop panels, virtual machines, remote sessions)
// would otherwise leave the saver nothing to run on: it stays on the desktop's own mode instead.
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
  pictureBoxed = displayModeCount == 0;
  if (pictureBoxed) {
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
  if (drawingSpace.boxed) {
    // Clears reach only the viewport, and a discarded back buffer holds anything: the bars are
    // cleared whole every frame before the picture's area is set.
    D3DVIEWPORT8 whole = {0, 0, presentParameters.BackBufferWidth, presentParameters.BackBufferHeight, 0.0f, 1.0f};
    device->SetViewport(&whole);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
  }
  // Set every frame: the space may have been boxed before (a window that changed its shape).
  device->SetViewport(&drawingSpace.viewport);
}

bool InitDevice(HWND window) {
  direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!direct3D) return false;
  EnumerateDisplayModes();
  SelectDisplayMode();
  presentParameters = D3DPRESENT_PARAMETERS{};
  presentParameters.BackBufferWidth = currentMode.width;
  presentParameters.BackBufferHeight = currentMode.height;
  presentParameters.BackBufferFormat = currentMode.format;
  presentParameters.BackBufferCount = 0;
  presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParameters.hDeviceWindow = window;
  presentParameters.Windowed = FALSE;
  FillDepth(presentParameters);
  presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  presentParameters.FullScreen_RefreshRateInHz = 0;
  presentParameters.FullScreen_PresentationInterval =
      waitForVerticalSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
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
  presentParameters.BackBufferWidth = currentMode.width;
  presentParameters.BackBufferHeight = currentMode.height;
  presentParameters.Windowed = FALSE;
  presentParameters.BackBufferFormat = currentMode.format;
  device->Reset(&presentParameters);
  ApplyDefaultRenderStates();
}

void PresentFrame() {
  RecordBeforePresent(device);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  RecordAfterPresent(device);
  if (device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return;
  ResetDevice();
  // On the desktop's mode the window covers that mode, not only the 800 x 600 picture.
  int width = pictureBoxed ? int(currentMode.width) : windowWidth;
  int height = pictureBoxed ? int(currentMode.height) : windowHeight;
  int x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
  int y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
  SetWindowPos(saverWindow, HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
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
  pictureBoxed = false;
  if (direct3D) direct3D->Release();
  direct3D = nullptr;
}
