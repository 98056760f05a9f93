// The IDirect3D8 of every device: one adapter with a fixed list of display modes, format checks and
// device creation.
#include <algorithm>

#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/device_choice.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/pixel_formats.h"
#include "platform/d3d8/resource_objects.h"

namespace {

// The built-in list needs 15 sizes × 2 formats × 2 rates = 60 entries. A custom list longer than
// 128 is cut to 128.
constexpr int kMaxAdapterModes = 128;

// `custom` marks a list set through AdapterSetModes. With it set, a count of 0 means an empty list
// and is not refilled.
struct AdapterModeTable {
  D3DDISPLAYMODE modes[kMaxAdapterModes];
  int count = 0;
  bool custom = false;
};

// Process-wide, so every Direct3DObject reports the same modes.
AdapterModeTable adapterModes;
// Set through AdapterFailCreateDevice. It makes CreateDevice fail once the device pointer, adapter
// and parameters have been checked.
bool failCreateDevice = false;

// Common 4:3, 5:4 and wide sizes, each in both display formats and at two refresh rates, listed
// 16-bit first as display drivers tend to.
void FillBuiltInModes() {
  static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                   {1280, 800},  {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},
                                   {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}};
  static const D3DFORMAT kFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
  static const UINT kRates[] = {60, 75};
  adapterModes.count = 0;
  for (D3DFORMAT format : kFormats) {
    for (const auto& size : kSizes) {
      for (UINT rate : kRates) {
        // The format loop is outermost, so all 30 R5G6B5 modes come first. For example, 1024 × 768
        // X8R8G8B8 at 60 Hz sits at index 30 + 2 × 2 = 34.
        adapterModes.modes[adapterModes.count++] = D3DDISPLAYMODE{size[0], size[1], rate, format};
      }
    }
  }
}

const AdapterModeTable& Modes() {
  // The built-in list is filled on first use. An empty custom list stays empty here.
  if (adapterModes.count == 0 && !adapterModes.custom) FillBuiltInModes();
  return adapterModes;
}

bool ModeListed(UINT width, UINT height, D3DFORMAT format, UINT rate) {
  const AdapterModeTable& table = Modes();
  for (int i = 0; i < table.count; ++i) {
    const D3DDISPLAYMODE& m = table.modes[i];
    // A rate of 0 matches any refresh rate; any other rate must match exactly.
    if (m.Width == width && m.Height == height && m.Format == format && (rate == 0 || m.RefreshRate == rate)) {
      return true;
    }
  }
  return false;
}

// The desktop the adapter starts in: 1024 x 768 in 32 bits when listed, else the first mode.
D3DDISPLAYMODE DesktopMode() {
  const AdapterModeTable& table = Modes();
  for (int i = 0; i < table.count; ++i) {
    const D3DDISPLAYMODE& m = table.modes[i];
    if (m.Width == 1024 && m.Height == 768 && m.Format == D3DFMT_X8R8G8B8) return m;
  }
  if (table.count > 0) return table.modes[0];
  // Reached only when a custom list is empty.
  return D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
}

struct Direct3DObject final : CountedObject<IDirect3D8> {
  HRESULT WINAPI RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  UINT WINAPI GetAdapterCount() override { return 1; }
  HRESULT WINAPI GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3DERR_INVALIDCALL; }
  UINT WINAPI GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? UINT(AdapterModeCount()) : 0; }
  HRESULT WINAPI EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || !out || mode >= UINT(AdapterModeCount())) return D3DERR_INVALIDCALL;
    *out = AdapterMode(int(mode));
    return D3D_OK;
  }
  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    *out = DesktopMode();
    return D3D_OK;
  }
  HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                 BOOL) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    // The back buffer must have the display's format. The one exception is A8R8G8B8 on an X8R8G8B8
    // display.
    bool backBufferFits = backBufferFormat == displayFormat ||
                          (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8);
    return IsDisplayFormat(displayFormat) && backBufferFits ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                                   D3DRESOURCETYPE type, D3DFORMAT checkFormat) override {
    // The checks run in order: depth-stencil usage, then render-target usage, then the resource
    // type. A render-target request for a texture therefore gets NOTAVAILABLE, since only surfaces
    // pass.
    if (adapter != 0 || !IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      return type == D3DRTYPE_SURFACE && DepthBits(checkFormat) > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
      return type == D3DRTYPE_SURFACE && IsDisplayFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (type == D3DRTYPE_TEXTURE || type == D3DRTYPE_SURFACE) {
      return IsColorFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return type == D3DRTYPE_VERTEXBUFFER || type == D3DRTYPE_INDEXBUFFER ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT WINAPI CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                            D3DMULTISAMPLE_TYPE type) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    // Only "no multisampling" is reported as available, which agrees with
    // CompletePresentParameters refusing any other type.
    return type == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT WINAPI CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat,
                                        D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override {
    if (adapter != 0 || !IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
    return IsColorFormat(renderTargetFormat) && DepthBits(depthFormat) > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT WINAPI GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8*) override { return D3DERR_INVALIDCALL; }
  HMONITOR WINAPI GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                              D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || !parameters) return D3DERR_INVALIDCALL;
    if (failCreateDevice) return D3DERR_NOTAVAILABLE;
    // The checks work on a copy, so a failure leaves the caller's parameters untouched. On
    // success, the filled-in size, format and back-buffer count are written back.
    D3DPRESENT_PARAMETERS checked = *parameters;
    HRESULT result = CompletePresentParameters(checked, focusWindow);
    if (FAILED(result)) return result;
    *parameters = checked;
    *device = CreateChosenDevice(this, type, focusWindow, behaviorFlags, checked);
    if (*device == nullptr) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
};

}  // namespace

int AdapterModeCount() { return Modes().count; }

// No bounds check happens here. EnumAdapterModes checks `mode` against AdapterModeCount before
// calling.
const D3DDISPLAYMODE& AdapterMode(int index) { return Modes().modes[index]; }

HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS& p, HWND focusWindow) {
  // Accepts 0 to 3 back buffers, and 0 becomes 1.
  if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  // A range test over the swap-effect values from DISCARD through COPY_VSYNC.
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil && DepthBits(p.AutoDepthStencilFormat) == 0) return D3DERR_INVALIDCALL;
  if (p.Windowed) {
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    RECT client{0, 0, 0, 0};
    // The client area is read only when a side is missing and a window exists. An 800 × 600 client
    // gives 800 × 600; with no window both sides become 1.
    if ((p.BackBufferWidth == 0 || p.BackBufferHeight == 0) && window) GetClientRect(window, &client);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(std::max<LONG>(1, client.right - client.left));
    if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(std::max<LONG>(1, client.bottom - client.top));
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = DesktopMode().Format;
    // A windowed back buffer may use a display format or A8R8G8B8.
    if (!IsDisplayFormat(p.BackBufferFormat) && p.BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  } else {
    // Full screen: the back buffer is the display mode, so it must be one the adapter offers.
    if (!ModeListed(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.FullScreen_RefreshRateInHz)) {
      return D3DERR_INVALIDCALL;
    }
  }
  // This limit applies to windowed and full-screen devices alike. For example, a 9000-pixel-wide
  // window is refused.
  if (p.BackBufferWidth > UINT(kMaxBackBufferSide) || p.BackBufferHeight > UINT(kMaxBackBufferSide)) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  // Any other SDK version gets null.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new Direct3DObject();
}

void AdapterSetModes(const D3DDISPLAYMODE* modes, int count) {
  // A negative count or null `modes` restores the built-in list. A non-null `modes` with a count
  // of 0 sets an empty list.
  if (count < 0 || !modes) {
    adapterModes.custom = false;
    FillBuiltInModes();
    return;
  }
  adapterModes.custom = true;
  adapterModes.count = std::min(count, kMaxAdapterModes);
  std::copy(modes, modes + adapterModes.count, adapterModes.modes);
}

// While `fail` is set, every CreateDevice that passes its first checks returns
// D3DERR_NOTAVAILABLE.
void AdapterFailCreateDevice(bool fail) { failCreateDevice = fail; }
