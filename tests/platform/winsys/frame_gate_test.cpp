// Frames nobody sees: a present into a window its window system reports unseen shows nothing and
// waits (a second, or until the window system has news) instead, once the program has shown the
// window; the software device draws nothing in a scene begun while the window is unseen.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/record/frame_count.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"
#include "platform/winsys/winsys.h"

namespace {

// A window system whose window is seen or not as the test says, recording what it is asked.
struct FakeWindowSystem {
  // seen is what FrameSeen answers. framesShown and waits count calls to ShowFrame and WaitUnseen,
  // and lastWait keeps the last wait in milliseconds.
  static bool seen;
  static int framesShown;
  static int waits;
  static DWORD lastWait;
  static bool FrameSeen(Win32Window*) { return seen; }
  static void WaitUnseen(Win32Window*, DWORD milliseconds) {
    ++waits;
    lastWait = milliseconds;
  }
  static void ShowFrame(Win32Window*, const uint32_t*, int, int, int, bool) { ++framesShown; }
};
// Static members, zero at program start. SetUp resets seen and both counters, but not lastWait.
bool FakeWindowSystem::seen;
int FakeWindowSystem::framesShown, FakeWindowSystem::waits;
DWORD FakeWindowSystem::lastWait;

// Starts from a copy of the headless driver, replaces the three hooks the gate consults with the
// fake, and returns the result of WinsysWithDefaults.
WinsysDriver FakeDriver() {
  WinsysDriver driver = winsysHeadlessDriver;
  driver.name = "fake";
  driver.FrameSeen = FakeWindowSystem::FrameSeen;
  driver.WaitUnseen = FakeWindowSystem::WaitUnseen;
  driver.ShowFrame = FakeWindowSystem::ShowFrame;
  return WinsysWithDefaults(driver);
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class FrameGate : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "FrameGateTest";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "FrameGateTest", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Points the window's record at the fixture's own driver member. TearDown puts the headless
    // driver back before the fixture and its driver go away.
    Win32FindWindow(window)->driver = &driver;
    FakeWindowSystem::seen = true;
    FakeWindowSystem::framesShown = FakeWindowSystem::waits = 0;
  }
  void TearDown() override {
    Win32FindWindow(window)->driver = WinsysFilled(&winsysHeadlessDriver);
    DestroyWindow(window);
    UnregisterClassA("FrameGateTest", nullptr);
  }
  // Presents a 2 x 2 picture whose rows are 8 bytes apart, two 32-bit pixels each.
  void Show() {
    uint32_t pixels[4] = {};
    WinsysShowFrame(window, pixels, 2, 2, 8, true);
  }

  WinsysDriver driver = FakeDriver();
  HWND window = nullptr;
};

// Locks the back buffer read-only and returns its top-left pixel. Callers compare only the low 24
// bits, since the X8 format leaves the top byte unspecified.
uint32_t FirstPixel(IDirect3DDevice8* device) {
  IDirect3DSurface8* surface = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t pixel;
  std::memcpy(&pixel, locked.pBits, sizeof pixel);
  surface->UnlockRect();
  surface->Release();
  return pixel;
}

}  // namespace

TEST_F(FrameGate, UnseenFramesAreNotShownAndWaitForTheWindowSystemOnceTheWindowIsShown) {
  // FramesShown is a global counter, so the test compares it against its value at the start.
  const unsigned seenBefore = FramesShown();
  // Before the program shows its window (the black frame of the start) nothing waits.
  FakeWindowSystem::seen = false;
  Show();
  EXPECT_EQ(FakeWindowSystem::framesShown, 0);
  EXPECT_EQ(FakeWindowSystem::waits, 0);
  ShowWindow(window, SW_SHOW);
  // After ShowWindow, each unseen present waits once: two presents give two waits and nothing
  // shown.
  Show();
  Show();
  EXPECT_EQ(FakeWindowSystem::framesShown, 0);
  EXPECT_EQ(FakeWindowSystem::waits, 2);
  EXPECT_GE(FakeWindowSystem::lastWait, 1000u) << "a timer of a second or more, not a poll";
  EXPECT_FALSE(WinsysFrameSeen(window));
  EXPECT_EQ(FramesShown(), seenBefore);
  FakeWindowSystem::seen = true;
  // Seen again, one present shows one frame and raises the global count by 1, with no further
  // wait.
  Show();
  EXPECT_EQ(FakeWindowSystem::framesShown, 1);
  EXPECT_EQ(FakeWindowSystem::waits, 2);
  EXPECT_EQ(FramesShown(), seenBefore + 1);
}

TEST_F(FrameGate, TheDeviceDrawsNothingInAFrameNobodySees) {
  IDirect3D8* direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 64;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  // A 64 x 64 windowed device on the fixture's window, so its presents go through the fake driver.
  ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &p, &device), D3D_OK);
  ShowWindow(window, SW_SHOW);
  device->BeginScene();
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  // The seen frame was cleared and shown, leaving 0x102030.
  EXPECT_EQ(FirstPixel(device) & 0xFFFFFF, 0x102030u);

  FakeWindowSystem::seen = false;
  device->BeginScene();
  // In a scene begun while the window is unseen, Clear still returns D3D_OK but changes nothing.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
  } quad[4] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 64, 0.5f, 1, 0xFF00FF00},
               {64, 64, 0.5f, 1, 0xFF00FF00}};
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FirstPixel(device) & 0xFFFFFF, 0x102030u) << "neither the clear nor the draw touched it";
  // The unseen present was not shown, so the fake's count stays at 1.
  EXPECT_EQ(FakeWindowSystem::framesShown, 1);

  // Seen again: the next scene draws.
  FakeWindowSystem::seen = true;
  device->BeginScene();
  // The quad covers all 64 x 64 pixels, so pixel 0 turns green once the window is seen.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FirstPixel(device) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(FakeWindowSystem::framesShown, 2);
  device->Release();
  direct3D->Release();
}

// A device that presents by itself (OpenGL swapping its own buffers) is held by the same gate.
TEST_F(FrameGate, APresentOfADeviceThatShowsItsOwnFramesWaitsWhileUnseen) {
  const unsigned seenBefore = FramesShown();
  ShowWindow(window, SW_SHOW);
  FakeWindowSystem::seen = false;
  // An unseen device frame waits once and does not count as shown.
  WinsysNoteDeviceFrame(window, true);
  EXPECT_EQ(FakeWindowSystem::waits, 1);
  EXPECT_EQ(FramesShown(), seenBefore);
  FakeWindowSystem::seen = true;
  // A seen device frame counts as shown without waiting.
  WinsysNoteDeviceFrame(window, false);
  EXPECT_EQ(FakeWindowSystem::waits, 1);
  EXPECT_EQ(FramesShown(), seenBefore + 1);
}
