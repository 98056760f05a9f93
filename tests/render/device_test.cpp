// Device creation, mode selection, presentation with recovery, and the default states, on the
// software device with chosen adapter mode lists.
#include "render/device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/app_state.h"
#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/soft/software_device.h"
#include "platform/win32/monitor_controls.h"
#include "platform/win32/win32_internal.h"
#include "platform/winsys/winsys.h"
#include "render/drawing_space.h"
#include "render/render_states.h"
#include "support/recording_device.h"
#include "support/temp_files.h"

namespace {

class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    windowWidth = 800;
    windowHeight = 600;
    prefer32Bit = true;
    waitForVerticalSync = true;
    switchDisplayMode = true;
  }
  void TearDown() override {
    ReleaseDevice();
    AdapterSetModes(nullptr, -1);
    switchDisplayMode = false;
    if (saverWindow != nullptr) DestroyWindow(saverWindow);
    saverWindow = nullptr;
    UnregisterClassA("DeviceTestSaver", nullptr);
  }
  // A full-screen saver window, as the saver makes it: 800 x 600, topmost, no caption.
  HWND MakeSaverWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DeviceTestSaver";
    RegisterClassA(&wc);
    saverWindow = CreateWindowExA(WS_EX_TOPMOST, "DeviceTestSaver", "", WS_POPUP, 7, 9, 800, 600, nullptr, nullptr,
                                  nullptr, nullptr);
    return saverWindow;
  }
  void Modes(std::initializer_list<D3DDISPLAYMODE> modes) {
    AdapterSetModes(modes.begin(), int(modes.size()));
  }
  DWORD State(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
  }
};

TEST_F(Device, SelectionTakesTheWantedSizeInThirtyTwoBitsElseTheFirstMode) {
  // The built-in adapter: 800 x 600 in 32 bits, with a depth buffer.
  ASSERT_TRUE(InitDevice(nullptr));
  EXPECT_EQ(currentMode.width, 800u);
  EXPECT_EQ(currentMode.bits, 32u);
  EXPECT_EQ(currentMode.format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(currentMode.depthFormat, D3DFMT_D32);
  EXPECT_EQ(presentParameters.FullScreen_PresentationInterval, UINT(D3DPRESENT_INTERVAL_ONE));
  ReleaseDevice();

  // 800 x 600 only in 16 bits: the first listed mode wins, whatever its size.
  Modes({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5}});
  ASSERT_TRUE(InitDevice(nullptr));
  EXPECT_EQ(currentMode.width, 640u);
  EXPECT_EQ(currentMode.bits, 32u);
}

TEST_F(Device, EnumerationKeepsFourThreeModesOnceInTwoDepths) {
  Modes({{800, 600, 60, D3DFMT_X8R8G8B8},
         {800, 600, 85, D3DFMT_X8R8G8B8},
         {1280, 1024, 60, D3DFMT_X8R8G8B8},
         {1440, 900, 60, D3DFMT_X8R8G8B8},
         {512, 384, 60, D3DFMT_X8R8G8B8},
         {1024, 768, 60, D3DFMT_X1R5G5B5},
         {1600, 1200, 60, D3DFMT_R5G6B5}});
  ASSERT_TRUE(InitDevice(nullptr));
  ASSERT_EQ(displayModeCount, 2);
  EXPECT_EQ(displayModes[0].width, 800u);
  EXPECT_EQ(displayModes[1].width, 1600u);
  EXPECT_EQ(displayModes[1].bits, 16u);
  EXPECT_EQ(presentParameters.FullScreen_RefreshRateInHz, 0u);
}

TEST_F(Device, LostDeviceIsResetOnceItCanBeWithDefaultStatesAgain) {
  ASSERT_TRUE(InitDevice(nullptr));
  SetDeviceRenderState(D3DRS_ALPHAREF, 1);
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  SoftwareDeviceLose(device, 1);
  PresentFrame();  // still lost: nothing changes
  EXPECT_EQ(SoftwareDeviceResetCount(device), 0);
  EXPECT_EQ(State(D3DRS_ALPHAREF), 1u);
  PresentFrame();  // now it reports not-reset: reset to the same mode
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  EXPECT_EQ(presentParameters.BackBufferWidth, 800u);
  EXPECT_EQ(State(D3DRS_ALPHAREF), 128u);
  EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
  DWORD alphaOp = 0;
  device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
  EXPECT_EQ(alphaOp, DWORD(D3DTOP_MODULATE));
  PresentFrame();
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  EXPECT_EQ(SoftwareDevicePresentCount(device), 1);  // nothing showed while lost or awaiting reset
}

TEST_F(Device, ManagedTexturesSurviveAResetAndDefaultPoolOnesBlockIt) {
  ASSERT_TRUE(InitDevice(nullptr));
  IDirect3DTexture8* managed = nullptr;
  IDirect3DTexture8* video = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678;
  managed->UnlockRect(0);
  D3DPRESENT_PARAMETERS p = presentParameters;
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  video->Release();
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x12345678u);
  managed->UnlockRect(0);
  managed->Release();
}

TEST_F(Device, CreationFailureReportsFalse) {
  AdapterFailCreateDevice(true);
  EXPECT_FALSE(InitDevice(nullptr));
  AdapterFailCreateDevice(false);
  EXPECT_EQ(device, nullptr);
}

// The back buffer's pixel at (x, y), read through a lock.
uint32_t BackBufferPixel(int x, int y) {
  IDirect3DSurface8* surface = nullptr;
  if (device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK) return 0xDEADBEEF;
  D3DLOCKED_RECT locked;
  uint32_t pixel = 0xDEADBEEF;
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    pixel = static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] & 0xFFFFFF;
    surface->UnlockRect();
  }
  surface->Release();
  return pixel;
}

TEST_F(Device, WithoutAnAcceptedModeTheDesktopModeShowsThePictureBetweenBlackBars) {
  // Wide-only: the desktop's own mode, windowed over the screen, the picture in its centred 4:3 area.
  ScopedEnv screen("VESPERGLEN_SIZE", "1920x1080");
  fitMode = FitMode::kFit;
  Modes({{1920, 1080, 60, D3DFMT_X8R8G8B8}, {1280, 720, 60, D3DFMT_X8R8G8B8}});
  ASSERT_NE(MakeSaverWindow(), nullptr);
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(displayModeCount, 0);
  EXPECT_TRUE(onDesktopMode);
  EXPECT_EQ(currentMode.bits, 32u);
  EXPECT_EQ(presentParameters.Windowed, TRUE);
  EXPECT_EQ(presentParameters.SwapEffect, D3DSWAPEFFECT_COPY_VSYNC);
  EXPECT_EQ(presentParameters.BackBufferWidth, 1920u);
  EXPECT_EQ(presentParameters.BackBufferHeight, 1080u);
  // Whatever the last frame left in the bars, the next one has them black.
  D3DVIEWPORT8 whole = {0, 0, 1920, 1080, 0.0f, 1.0f};
  device->SetViewport(&whole);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF, 0.0f, 0);
  BeginDeviceScene();
  ClearTarget(0xFF0000);
  EndDeviceScene();
  D3DVIEWPORT8 viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.X, 240u);
  EXPECT_EQ(viewport.Y, 0u);
  EXPECT_EQ(viewport.Width, 1440u);
  EXPECT_EQ(viewport.Height, 1080u);
  EXPECT_EQ(BackBufferPixel(0, 540), 0u);
  EXPECT_EQ(BackBufferPixel(239, 540), 0u);
  EXPECT_EQ(BackBufferPixel(240, 540), 0xFF0000u);
  EXPECT_EQ(BackBufferPixel(1679, 0), 0xFF0000u);
  EXPECT_EQ(BackBufferPixel(1680, 1079), 0u);
  ReleaseDevice();

  // A 5:4-only display: bars above and below.
  ScopedEnv square("VESPERGLEN_SIZE", "1280x1024");
  Modes({{1280, 1024, 60, D3DFMT_R5G6B5}});
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(currentMode.bits, 16u);
  BeginDeviceScene();
  EndDeviceScene();
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Y, 32u);
  EXPECT_EQ(viewport.Height, 960u);
  EXPECT_EQ(viewport.Width, 1280u);
  ReleaseDevice();

  // Once a 4:3 mode is listed, its choice stands, full screen, and the whole back buffer is the picture.
  Modes({{1920, 1080, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}});
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(currentMode.width, 1024u);
  EXPECT_EQ(presentParameters.Windowed, FALSE);
  BeginDeviceScene();
  EndDeviceScene();
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Width, 1024u);
}

TEST_F(Device, WithoutTheSwitchTheDeviceDrawsTheWindowsPixelsAndFollowsItsSize) {
  // A listed 800 x 600 mode is not switched to: the back buffer is the screen the window covers.
  switchDisplayMode = false;
  fitMode = FitMode::kWide;
  ScopedEnv screen("VESPERGLEN_SIZE", "1920x1080");
  ASSERT_NE(MakeSaverWindow(), nullptr);
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(displayModeCount, 0);
  EXPECT_TRUE(onDesktopMode);
  EXPECT_EQ(presentParameters.Windowed, TRUE);
  EXPECT_EQ(presentParameters.BackBufferWidth, 1920u);
  EXPECT_EQ(presentParameters.BackBufferHeight, 1080u);
  EXPECT_EQ(presentParameters.FullScreen_PresentationInterval, 0u);
  EXPECT_NE(GetWindowLongPtrA(saverWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  BeginDeviceScene();
  EndDeviceScene();
  EXPECT_FLOAT_EQ(drawingSpace.width, 600.0f * 16.0f / 9.0f);
  EXPECT_EQ(drawingSpace.viewport.Width, 1920u);

  // The screen changes shape: the next frame has a back buffer of the new size, the managed
  // textures kept.
  ScopedEnv smaller("VESPERGLEN_SIZE", "1280x1024");
  BeginDeviceScene();
  EndDeviceScene();
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  EXPECT_EQ(presentParameters.BackBufferWidth, 1280u);
  EXPECT_EQ(presentParameters.BackBufferHeight, 1024u);
  EXPECT_EQ(drawingSpace.width, 800.0f);
  EXPECT_EQ(drawingSpace.viewport.Height, 960u);

  // Without vertical sync the windowed device discards.
  ReleaseDevice();
  waitForVerticalSync = false;
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(presentParameters.SwapEffect, D3DSWAPEFFECT_DISCARD);
}

// Every window system tells the full-screen window's pixel size its own way (the X window it draws
// into, the root, SDL's window, Wayland's primary output); the device takes that size whole and
// the view is decided on it. Headless, the window is the size it was made at.
int shownWidth = 0, shownHeight = 0;
bool ShownSize(Win32Window*, int* width, int* height) {
  *width = shownWidth;
  *height = shownHeight;
  return true;
}

TEST_F(Device, TheViewIsDecidedOnTheSizeEachWindowSystemShowsTheWindowAt) {
  switchDisplayMode = false;
  ASSERT_NE(MakeSaverWindow(), nullptr);
  ASSERT_TRUE(InitDevice(saverWindow));
  EXPECT_EQ(presentParameters.BackBufferWidth, UINT(GetSystemMetrics(SM_CXSCREEN)));  // headless: 800 x 600
  ReleaseDevice();

  Win32Window* record = Win32FindWindow(saverWindow);
  ASSERT_NE(record, nullptr);
  const WinsysDriver* own = record->driver;
  WinsysDriver shown = WinsysWithDefaults(winsysHeadlessDriver);
  shown.OutputSize = ShownSize;
  record->driver = &shown;
  struct Case {
    const char* system;
    int width, height;
    FitMode fit;
    float unitsAcross;
    DWORD viewportX, viewportWidth;
  };
  const Case cases[] = {
      {"X11 root, wide", 2560, 1440, FitMode::kWide, 600.0f * 16.0f / 9.0f, 0, 2560},
      {"X11 daemon's window, fit", 1366, 768, FitMode::kFit, 800.0f, 171, 1024},
      {"SDL, fill", 1920, 1200, FitMode::kFill, 800.0f, 0, 1920},
      {"Wayland primary output, wide beyond 21:9", 3440, 1440, FitMode::kWide, 1400.0f, 40, 3360},
  };
  for (const Case& c : cases) {
    shownWidth = c.width;
    shownHeight = c.height;
    fitMode = c.fit;
    ASSERT_TRUE(InitDevice(saverWindow)) << c.system;
    EXPECT_EQ(presentParameters.BackBufferWidth, UINT(c.width)) << c.system;
    EXPECT_EQ(presentParameters.BackBufferHeight, UINT(c.height)) << c.system;
    BeginDeviceScene();
    EndDeviceScene();
    EXPECT_FLOAT_EQ(drawingSpace.width, c.unitsAcross) << c.system;
    EXPECT_EQ(drawingSpace.viewport.X, c.viewportX) << c.system;
    EXPECT_EQ(drawingSpace.viewport.Width, c.viewportWidth) << c.system;
    ReleaseDevice();
  }
  record->driver = own;
}

// On the desktop's mode the window covers every monitor, each a view at its own size; a display
// change gives the next frame the monitors as they are then.
TEST_F(Device, EveryMonitorGetsItsViewAndADisplayChangeFindsThemAnew) {
  switchDisplayMode = false;
  fitMode = FitMode::kWide;
  // A 1280 x 1024 monitor left of the 1920 x 1080 primary.
  const RECT two[] = {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}};
  Win32SetMonitors(two, 2);
  ASSERT_NE(MakeSaverWindow(), nullptr);
  ASSERT_TRUE(InitDevice(saverWindow));
  RECT rect;
  GetWindowRect(saverWindow, &rect);
  EXPECT_EQ(rect.left, -1280);
  EXPECT_EQ(rect.right, 1920);
  EXPECT_EQ(presentParameters.BackBufferWidth, 3200u);
  EXPECT_EQ(presentParameters.BackBufferHeight, 1080u);
  BeginDeviceScene();
  EndDeviceScene();
  ASSERT_EQ(drawingViewCount, 2);
  EXPECT_EQ(drawingViews[0].viewport.X, 1280u);  // the primary first
  EXPECT_EQ(drawingViews[0].viewport.Width, 1920u);
  EXPECT_FLOAT_EQ(drawingViews[0].width, 600.0f * 16.0f / 9.0f);
  EXPECT_EQ(drawingViews[1].viewport.X, 0u);
  EXPECT_EQ(drawingViews[1].viewport.Y, 32u);
  EXPECT_EQ(drawingViews[1].viewport.Height, 960u);
  // The gap under the smaller monitor and the bars are black, the views not.
  ClearTarget(0xFF0000);
  EXPECT_EQ(BackBufferPixel(640, 1050), 0u);

  // The left monitor goes; the primary turns 4:3.
  const RECT one[] = {{0, 0, 1600, 1200}};
  Win32SetMonitors(one, 1);
  DisplayChanged();
  BeginDeviceScene();
  EndDeviceScene();
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  EXPECT_EQ(presentParameters.BackBufferWidth, 1600u);
  EXPECT_EQ(presentParameters.BackBufferHeight, 1200u);
  ASSERT_EQ(drawingViewCount, 1);
  EXPECT_EQ(drawingViews[0].viewport.Width, 1600u);
  EXPECT_EQ(drawingViews[0].width, 800.0f);

  // Switched to 800 x 600, the device shows on the primary only: one view, the mode's.
  ReleaseDevice();
  Win32SetMonitors(two, 2);
  switchDisplayMode = true;
  ASSERT_TRUE(InitDevice(saverWindow));
  BeginDeviceScene();
  EndDeviceScene();
  EXPECT_EQ(drawingViewCount, 1);
  EXPECT_EQ(drawingViews[0].viewport.Width, 800u);
  Win32SetMonitors(nullptr, 0);
}

TEST(RenderStates, MissingMatricesLoadTheIdentityAndClearsTouchOnlyTheTarget) {
  RecordingDevice recorder;
  IDirect3DDevice8* saved = device;
  device = &recorder;
  SetWorldTransform(nullptr);
  SetViewTransform(nullptr);
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3DMATRIX world = recorder.Transform(D3DTS_WORLD);
  D3DMATRIX view = recorder.Transform(D3DTS_VIEW);
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof identity), 0);
  EXPECT_EQ(std::memcmp(&view, &identity, sizeof identity), 0);
  SetOrthoProjection(800, 600, 1, 100);
  D3DMATRIX ortho = recorder.Transform(D3DTS_PROJECTION);
  EXPECT_FLOAT_EQ(ortho._11, 2.0f / 800);
  EXPECT_FLOAT_EQ(ortho._22, 2.0f / 600);
  EXPECT_FLOAT_EQ(ortho._33, 1.0f / 99);
  EXPECT_FLOAT_EQ(ortho._43, -1.0f / 99);
  EXPECT_FLOAT_EQ(ortho._44, 1.0f);
  ClearTarget(0x11223344);
  ASSERT_EQ(recorder.clears.size(), 1u);
  EXPECT_EQ(recorder.clears[0].flags, DWORD(D3DCLEAR_TARGET));
  EXPECT_EQ(recorder.clears[0].color, 0x11223344u);
  device = saved;
}

TEST_F(Device, AResetPlacesTheWindowCentredAndNoLongerTopmost) {
  ASSERT_NE(MakeSaverWindow(), nullptr);
  ASSERT_TRUE(InitDevice(saverWindow));
  SoftwareDeviceLose(device, 0);
  PresentFrame();
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  EXPECT_EQ(GetWindowLongPtrA(saverWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT rect;
  GetWindowRect(saverWindow, &rect);
  EXPECT_EQ(rect.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 400);
  EXPECT_EQ(rect.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 300);
  EXPECT_EQ(rect.right - rect.left, 800);
  ReleaseDevice();

  // On the desktop's mode the window covers the screen again, topmost, and the device takes its size.
  ScopedEnv screen("VESPERGLEN_SIZE", "1920x1080");
  Modes({{1920, 1080, 60, D3DFMT_X8R8G8B8}});
  ASSERT_TRUE(InitDevice(saverWindow));
  SetWindowPos(saverWindow, HWND_NOTOPMOST, 5, 5, 640, 480, 0);
  SoftwareDeviceLose(device, 0);
  PresentFrame();
  EXPECT_EQ(SoftwareDeviceResetCount(device), 1);
  GetWindowRect(saverWindow, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 1920);
  EXPECT_EQ(rect.bottom - rect.top, 1080);
  EXPECT_NE(GetWindowLongPtrA(saverWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(presentParameters.BackBufferWidth, 1920u);
}

}  // namespace
