// The window subset's Win32 semantics: creation and destruction order, the queue's order and
// filters, timers, the paint cycle and what DefWindowProcA does with close requests.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"
#include "platform/winsys/winsys.h"

namespace {

// One entry per message that reaches LoggingProc, with its window, message and wParam. The tests
// filter these entries by window or by message to check the order Win32 delivers them in.
struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
};

// A log shared by LoggingProc and every test. SetUp empties it, and tests empty it again just
// before the step they check, so that creation messages don't count.
std::vector<Logged> logged;
// When false, LoggingProc returns from WM_PAINT without calling DefWindowProcA. The update region
// then stays invalid, so the paint test can watch WM_PAINT keep coming back. SetUp resets it to
// true.
bool validateOnPaint = true;

// Logs before forwarding, so messages that DefWindowProcA goes on to act on (closing, destruction)
// are still recorded under the window they were sent to.
LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  logged.push_back({window, message, wParam});
  if (message == WM_PAINT && !validateOnPaint) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Each test gets a freshly registered logging class. TearDown destroys the windows, unregisters
// the class and drains the queue, so leftover quit, timer or paint messages cannot reach the next
// test.
class WindowCore : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "TestLogging";
    RegisterClassA(&wc);
    logged.clear();
    validateOnPaint = true;
  }
  void TearDown() override {
    // Only parentless windows are listed, because destroying a parent also destroys its children.
    // Windows go before UnregisterClassA because a class with live windows cannot be unregistered,
    // as the creation test checks.
    for (HWND w : created) DestroyWindow(w);
    UnregisterClassA("TestLogging", nullptr);
    MSG msg;
    // Empties whatever is still queued, including a WM_QUIT posted by a test or by a raised
    // signal.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Creates a window of the logging class, 100 x 80 at the origin unless told otherwise. Only
  // top-level windows are recorded for cleanup.
  HWND Make(DWORD style, HWND parent, int x = 0, int y = 0, int width = 100, int height = 80) {
    HWND w = CreateWindowExA(0, "TestLogging", "title", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    if (parent == nullptr) created.push_back(w);
    return w;
  }
  // Message ids sent to one window, in the order they arrived.
  std::vector<UINT> MessagesTo(HWND window) {
    std::vector<UINT> result;
    for (const Logged& l : logged) {
      if (l.window == window) result.push_back(l.message);
    }
    return result;
  }
  std::vector<HWND> created;
};

TEST_F(WindowCore, CreationAndDestructionFollowWin32Order) {
  HWND top = Make(WS_POPUP, nullptr);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 10, 10, 20, 20);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  // A child's first two messages must be WM_NCCREATE and then WM_CREATE.
  std::vector<UINT> start = MessagesTo(child);
  ASSERT_GE(start.size(), 2u);
  EXPECT_EQ(start[0], UINT(WM_NCCREATE));
  EXPECT_EQ(start[1], UINT(WM_CREATE));
  char text[16];
  // GetWindowTextA returns the length without the terminator, so "title" gives 5.
  EXPECT_EQ(GetWindowTextA(top, text, sizeof text), 5);
  EXPECT_STREQ(text, "title");
  EXPECT_EQ(GetParent(child), top);

  logged.clear();
  EXPECT_FALSE(UnregisterClassA("TestLogging", nullptr));  // windows of the class still exist
  EXPECT_TRUE(DestroyWindow(top));
  // Keeps only the destruction pair. Win32 sends WM_DESTROY parent first and WM_NCDESTROY children
  // first, so the expected list nests the child inside the parent.
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& l : logged) {
    if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) order.push_back({l.window, l.message});
  }
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));

  // A stale handle stays invalid: it is never handed out again, nor taken for a host window.
  HWND again = Make(WS_POPUP, nullptr);
  EXPECT_NE(again, top);
  EXPECT_NE(again, child);
  // A child asked for under a destroyed handle is refused with null rather than created.
  EXPECT_EQ(Make(WS_CHILD, child), nullptr);
}

TEST_F(WindowCore, QueueKeepsOrderHonoursFiltersAndEndsWithQuit) {
  HWND a = Make(WS_POPUP, nullptr);
  HWND b = Make(WS_POPUP, nullptr);
  // Messages for two windows are interleaved, with the quit request last, so both the order and
  // the filters can be checked.
  PostMessageA(a, WM_USER + 1, 1, 0);
  PostMessageA(b, WM_USER + 2, 2, 0);
  PostMessageA(a, WM_USER + 3, 3, 0);
  PostQuitMessage(7);

  MSG msg;
  // Filtering on b skips a's older WM_USER+1 and takes WM_USER+2.
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 2));
  // The range filter finds WM_USER+3 ahead of the older WM_USER+1. PM_NOREMOVE leaves it queued,
  // so GetMessageA reads it again below.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // Unfiltered, the oldest message left (WM_USER+1) comes out.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, UINT(WM_USER + 3));
  // The quit message comes after the posted ones, whatever the window filter.
  EXPECT_EQ(GetMessageA(&msg, a, 0, 0), FALSE);
  // GetMessageA returns FALSE only for WM_QUIT, whose wParam carries the exit code given to
  // PostQuitMessage, here 7.
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // A handle that was never created (1 << 40) is refused by PostMessageA.
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(uintptr_t(1) << 40), WM_USER, 0, 0));
}

TEST_F(WindowCore, TimerTicksUntilKilledAndNeverPilesUp) {
  HWND w = Make(WS_POPUP, nullptr);
  // A nonzero result means timer 1 is running with a 30 ms period.
  EXPECT_NE(SetTimer(w, 1, 30, nullptr), 0u);
  DWORD start = GetTickCount();
  MSG msg;
  // GetMessageA blocks until the first tick. The 25 ms lower bound leaves a few milliseconds of
  // tick-count granularity under the 30 ms period.
  ASSERT_EQ(GetMessageA(&msg, w, 0, 0), TRUE);
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_GE(GetTickCount() - start, 25u);
  // However long nobody asked, one tick is waiting, not several.
  Sleep(100);
  // After 100 ms, more than three periods, exactly one WM_TIMER is waiting. The second peek finds
  // none.
  EXPECT_TRUE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 1));
  // Killing an id that is no longer running fails.
  EXPECT_FALSE(KillTimer(w, 1));
  // 40 ms is longer than one period, so a tick would have shown up if the timer had survived
  // KillTimer.
  Sleep(40);
  EXPECT_FALSE(PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowCore, PaintRepeatsUntilValidatedAndReachesParentsFirst) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, 5, 5, 20, 20);
  MSG msg;
  // WM_PAINT is not posted but made up while a window is invalid. Both new windows are visible and
  // invalid, and the parent's paint comes first.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  EXPECT_EQ(msg.hwnd, top);
  // Dispatching runs DefWindowProcA, which validates the window, so its WM_PAINT does not come
  // back.
  DispatchMessageA(&msg);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, child);
  DispatchMessageA(&msg);
  // Both windows are validated, so nothing remains.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  validateOnPaint = false;
  // With validation turned off, the child stays invalid. Each of the three peeks therefore yields
  // WM_PAINT again, however often it is dispatched.
  InvalidateRect(child, nullptr, FALSE);
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    DispatchMessageA(&msg);
  }
  // Once the update region is cleared, the repeated paint stops.
  ValidateRect(child, nullptr);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowCore, DefaultProcedureTurnsCloseRequestsIntoDestruction) {
  HWND byAltF4 = Make(WS_POPUP, nullptr);
  HWND bySysCommand = Make(WS_POPUP, nullptr);
  HWND byPlainF4 = Make(WS_POPUP, nullptr);
  // Virtual-key codes F1 to F4 are consecutive, so this is F4.
  const WPARAM f4 = VK_F1 + 3;
  // Bit 29 of lParam is the context code for WM_SYSKEYDOWN, set while Alt is held.
  const LPARAM altDown = LPARAM(1) << 29;
  logged.clear();
  // SendMessageA runs the procedure directly. DefWindowProcA turns Alt+F4 into WM_SYSCOMMAND
  // SC_CLOSE, then WM_CLOSE, then destruction, so the window is gone when the call returns.
  SendMessageA(byAltF4, WM_SYSKEYDOWN, f4, altDown);
  SendMessageA(bySysCommand, WM_SYSCOMMAND, SC_CLOSE | 0x2, 0);  // the low bits are the system's
  // Without the Alt bit, F4 is not a close request and the window survives.
  SendMessageA(byPlainF4, WM_SYSKEYDOWN, f4, 0);
  EXPECT_FALSE(IsWindow(byAltF4));
  EXPECT_FALSE(IsWindow(bySysCommand));
  EXPECT_TRUE(IsWindow(byPlainF4));
  std::vector<UINT> seen = MessagesTo(byAltF4);
  // The first three logged messages show the chain, so the log must hold at least three entries
  // for this window.
  std::vector<UINT> closing(seen.begin(), seen.begin() + 3);
  EXPECT_EQ(closing, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
}

TEST_F(WindowCore, AWindowWhoseXWindowIsDestroyedClosesAndDrawsThereNoMore) {
  HWND saver = Make(WS_POPUP, nullptr);
  HWND other = Make(WS_POPUP, nullptr);
  // Links each window's record to a distinct X window id, so that only one of the two is affected
  // by the loss below.
  WinsysAttachForeignWindow(Win32FindWindow(saver), 0x600001);
  WinsysAttachForeignWindow(Win32FindWindow(other), 0x600002);
  logged.clear();
  // Reports the first window's id as gone.
  WinsysX11WindowGone(0x600001);
  // Closed through the queue, as a close of the window itself: not from inside the X event.
  EXPECT_TRUE(IsWindow(saver));
  // The link is cleared at once, reading 0, while the Win32 window lives on until its close is
  // dispatched.
  EXPECT_EQ(WinsysX11WindowOf(Win32FindWindow(saver)), 0u);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_FALSE(IsWindow(saver));
  std::vector<UINT> seen = MessagesTo(saver);
  ASSERT_FALSE(seen.empty());
  // After the log is cleared, the first message the window sees is WM_CLOSE, as if the window
  // itself had been asked to close.
  EXPECT_EQ(seen.front(), UINT(WM_CLOSE));
  EXPECT_TRUE(IsWindow(other));
  // The other window keeps both its life and its id.
  EXPECT_EQ(WinsysX11WindowOf(Win32FindWindow(other)), 0x600002u);
}

TEST_F(WindowCore, KeysBecomeCharactersAndSignalsBecomeQuit) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, nullptr);
  // MSG fields in order: hwnd, message, wParam, lParam, time, pt.
  MSG key = {w, WM_KEYDOWN, 'Q', 0, 0, {0, 0}};
  // TranslateMessage returns true when it posts a character. With Shift not held, the 'Q' key
  // yields a lowercase 'q'.
  EXPECT_TRUE(TranslateMessage(&key));
  MSG down = {w, WM_KEYDOWN, VK_SHIFT, 0, 0, {0, 0}};
  // Shift on its own produces no character, so nothing is posted and the result is false.
  EXPECT_FALSE(TranslateMessage(&down));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_CHAR, WM_CHAR, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM('q'));

  // A SIGTERM raised in the process becomes a WM_QUIT in the queue rather than ending the test.
  // The loop drains the queue and looks for that quit.
  std::raise(SIGTERM);
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quit = true;
    DispatchMessageA(&msg);
  }
  EXPECT_TRUE(quit);
}

// Start-up looks at the queue between loading steps: the look must tell a quit (from a signal,
// SIGHUP included) and posted input from an empty queue, without ever waiting.
TEST_F(WindowCore, QueueStatusTellsWhatWaitsAndHangUpBecomesQuit) {
  HWND w = Make(WS_POPUP, nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // The HIWORD of GetQueueStatus holds the kinds of message now in the queue, so zero means the
  // drain left nothing.
  EXPECT_EQ(0, HIWORD(GetQueueStatus(QS_ALLINPUT)));
  PostMessageA(w, WM_KEYDOWN, 'A', 0);
  PostMessageA(w, WM_USER, 0, 0);
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  // WM_KEYDOWN counts as QS_KEY and WM_USER as QS_POSTMESSAGE.
  EXPECT_EQ(QS_KEY | QS_POSTMESSAGE, HIWORD(status));
  // The flags asked for mask the answer, so only QS_KEY remains.
  EXPECT_EQ(QS_KEY, HIWORD(GetQueueStatus(QS_KEY)));
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  // SIGHUP also turns into WM_QUIT. The quit counts as a posted message until it is removed, which
  // leaves the queue empty again.
  std::raise(SIGHUP);
  EXPECT_EQ(QS_POSTMESSAGE, HIWORD(GetQueueStatus(QS_ALLINPUT)) & QS_POSTMESSAGE);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(UINT(WM_QUIT), msg.message);
  EXPECT_EQ(0, HIWORD(GetQueueStatus(QS_ALLINPUT)));
}

TEST_F(WindowCore, ActivationAndFocusFollowTheProcessAndItsWindows) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, nullptr);
  HWND b = Make(WS_POPUP, nullptr);
  HWND child = Make(WS_CHILD | WS_VISIBLE, b, 0, 0, 10, 10);
  // The visible window a becomes active on creation, while b was created hidden.
  EXPECT_EQ(GetActiveWindow(), a);

  // Focusing a child of an inactive window activates its top-level window first.
  logged.clear();
  // Focusing a child of the inactive b activates b first, and a is told so through WM_ACTIVATE
  // with WA_INACTIVE.
  SetFocus(child);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), child);
  bool aDeactivated = false;
  for (const Logged& l : logged) {
    if (l.window == a && l.message == WM_ACTIVATE && l.wParam == WA_INACTIVE) aDeactivated = true;
    EXPECT_NE(l.message, UINT(WM_ACTIVATEAPP));  // a switch inside the process is no app change
  }
  EXPECT_TRUE(aDeactivated);

  // Losing activation to another program tells every top-level window, once.
  logged.clear();
  // Both calls are made, yet only two WM_ACTIVATEAPP FALSE messages are expected: one each for a
  // and b, and nothing from the second call.
  Win32DeactivateApp();
  Win32DeactivateApp();
  int appOff = 0;
  for (const Logged& l : logged) {
    if (l.message == WM_ACTIVATEAPP && l.wParam == FALSE) appOff++;
  }
  EXPECT_EQ(appOff, 2);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);

  // A destroyed window is forgotten as focus and active window.
  SetFocus(child);
  // Destroying b also destroys child, so both the focus and the active window are cleared.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowCore, TopmostAndNotTopmostSetAndClearTheTopmostStyle) {
  // Created directly rather than through Make, to pass WS_EX_TOPMOST, so the window is added to
  // created by hand.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "TestLogging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  created.push_back(w);
  auto topmost = [&] { return (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  ASSERT_TRUE(topmost());
  // HWND_NOTOPMOST clears the flag while the window also moves and resizes. The bottom edge is 6 +
  // 30 = 36.
  EXPECT_TRUE(SetWindowPos(w, HWND_NOTOPMOST, 5, 6, 20, 30, SWP_SHOWWINDOW | SWP_FRAMECHANGED));
  EXPECT_FALSE(topmost());
  RECT rect;
  GetWindowRect(w, &rect);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.bottom, 36);
  SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(topmost());
  // With SWP_NOZORDER, the insert-after handle is ignored, so the topmost flag stays.
  SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(topmost()) << "SWP_NOZORDER ignores where to insert";
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(topmost()) << "the top of the topmost band is still topmost";
  // Going to the bottom leaves the topmost band and clears the flag.
  SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(topmost());
}

}  // namespace
