// The Wayland driver where no compositor is needed: buffer sizes at an output's scale, where a
// frame's picture lands in an output of another size, which key is which, and a connection that
// dies. The driver against a compositor is checked by scripts/wayland_check.sh.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/winsys/wayland/wayland_driver.h"

namespace {

bool SameRect(const WinsysRect& a, const WinsysRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

TEST(WaylandDriver, BuffersHaveTheOutputsOwnPixelSize) {
  int width = 0, height = 0;
  WaylandPixelSize(1280, 720, 2, 0, &width, &height);
  EXPECT_EQ(width, 2560);
  EXPECT_EQ(height, 1440);
  WaylandPixelSize(1280, 720, 1, 180, &width, &height);  // 1.5, told by wp_fractional_scale_v1
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  WaylandPixelSize(1366, 768, 2, 150, &width, &height);  // the fractional scale wins over the integer one
  EXPECT_EQ(width, 1708);
  EXPECT_EQ(height, 960);
  WaylandPixelSize(800, 600, 0, 0, &width, &height);  // no scale told yet
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
}

TEST(WaylandDriver, AnotherOutputGetsThePictureWithItsAspectKept) {
  WinsysRect from, to;
  // Letterboxed on a 16:9 frame, shown on a 5:4 output: the picture alone, fitted there.
  WaylandPlaceCopy(WinsysRect{240, 0, 1440, 1080}, 1920, 1080, 1280, 1024, &from, &to);
  EXPECT_TRUE(SameRect(from, WinsysRect{240, 0, 1440, 1080}));
  EXPECT_TRUE(SameRect(to, WinsysRect{0, 32, 1280, 960}));

  // A frame of the primary output's shape shown whole on a 5:4 output: bars above and below.
  WaylandPlaceCopy(WinsysRect{0, 0, 1920, 1080}, 1920, 1080, 1280, 1024, &from, &to);
  EXPECT_TRUE(SameRect(from, WinsysRect{0, 0, 1920, 1080}));
  EXPECT_TRUE(SameRect(to, WinsysRect{0, 152, 1280, 720}));
}

TEST(WaylandDriver, KeysAreKnownByTheirPlaceOnTheKeyboard) {
  EXPECT_EQ(WaylandVirtualKey(1), WPARAM(VK_ESCAPE));
  EXPECT_EQ(WaylandVirtualKey(2), WPARAM('1'));
  EXPECT_EQ(WaylandVirtualKey(11), WPARAM('0'));
  EXPECT_EQ(WaylandVirtualKey(16), WPARAM('Q'));
  EXPECT_EQ(WaylandVirtualKey(25), WPARAM('P'));
  EXPECT_EQ(WaylandVirtualKey(26), WPARAM(0xFF));  // '[' is no letter
  EXPECT_EQ(WaylandVirtualKey(30), WPARAM('A'));
  EXPECT_EQ(WaylandVirtualKey(50), WPARAM('M'));
  EXPECT_EQ(WaylandVirtualKey(57), WPARAM(VK_SPACE));
  EXPECT_EQ(WaylandVirtualKey(59), WPARAM(VK_F1));
  EXPECT_EQ(WaylandVirtualKey(88), WPARAM(VK_F1 + 11));
  EXPECT_EQ(WaylandVirtualKey(103), WPARAM(VK_UP));
  EXPECT_EQ(WaylandVirtualKey(999), WPARAM(0xFF));
}

// The compositor going away closes the saver window through the queue, so the run ends as when it
// is closed (exit 0, settings saved); the dead connection is not polled again.
TEST(WaylandDriver, TheCompositorGoingAwayClosesTheSaverWindow) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "TestWaylandSaver";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "TestWaylandSaver", "saver", WS_POPUP, 0, 0, 100, 80, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  WaylandState before = wayland;
  wayland.connected = true;
  wayland.display = wl_display_connect_to_fd(ends[0]);
  ASSERT_NE(wayland.display, nullptr);
  wayland.window = Win32FindWindow(window);
  close(ends[1]);

  WaylandDispatch(100);
  EXPECT_TRUE(wayland.broken);
  int closes = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) closes += msg.hwnd == window && msg.message == WM_CLOSE;
  EXPECT_EQ(closes, 1);
  WaylandDispatch(0);
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));

  wl_display_disconnect(wayland.display);
  wayland = before;
  DestroyWindow(window);
  UnregisterClassA("TestWaylandSaver", nullptr);
}
