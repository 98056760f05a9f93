// A main loop with nothing to do (the preview's) blocks in MsgWaitForMultipleObjects until a timer is due, a
// message is posted or a signal is caught, instead of spinning; PeekMessageA never holds up a
// loop that shows frames.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <thread>

#include "platform/win32/win32_display.h"

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class IdleWait : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "TestIdleWait";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "TestIdleWait", "idle", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    WinsysHasDisplay();  // starts the window system and its signal handlers, as the first window does
  }
  void TearDown() override {
    DestroyWindow(window);
    UnregisterClassA("TestIdleWait", nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Passes of a main loop until a message of kind `wanted` comes, at most `limit`: each pass takes
  // a message, else shows a frame or waits for the next message.
  int PassesUntil(UINT wanted, int limit, bool showFrames) {
    static uint32_t pixel = 0;
    MSG msg;
    for (int pass = 1; pass <= limit; ++pass) {
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == wanted) return pass;
      } else if (showFrames) {
        WinsysShowFrame(window, &pixel, 1, 1, 4, false);
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      }
    }
    return limit + 1;
  }
  HWND window = nullptr;
};

}  // namespace

TEST_F(IdleWait, WaitingBlocksUntilTheNextTimerOrAPostedMessage) {
  ASSERT_NE(SetTimer(window, 1, 60, nullptr), 0u);
  // Spinning, a handful of passes would take microseconds and miss the timer.
  EXPECT_LE(PassesUntil(WM_TIMER, 4, false), 4);
  KillTimer(window, 1);
  // A message already waiting: no wait at all (no timer is left to end one).
  PostMessageA(window, WM_USER, 0, 0);
  EXPECT_EQ(PassesUntil(WM_USER, 2, false), 1);
}

TEST_F(IdleWait, ASignalWakesAWaitWithNoTimerAsTheQuitMessage) {
  ASSERT_NE(SetTimer(window, 1, 20000, nullptr), 0u);
  std::thread killer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::raise(SIGTERM);
  });
  EXPECT_LE(PassesUntil(WM_QUIT, 4, false), 4);
  killer.join();
  KillTimer(window, 1);
}

TEST_F(IdleWait, LoopsThatShowFramesAreNotHeldUp) {
  ASSERT_NE(SetTimer(window, 1, 2000, nullptr), 0u);
  // Were an empty peek to wait, 200 passes would outlast the timer.
  EXPECT_GT(PassesUntil(WM_TIMER, 200, true), 200);
  KillTimer(window, 1);
}
