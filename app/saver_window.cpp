/*
 * Creates the saver's one window and handles its messages for preview and full-screen runs. Full
 * screen makes a topmost popup and hides the cursor; a preview is a child of parentWindow. In full
 * screen, key presses, ending mouse buttons, losing activation and suspend set quitRequested, with
 * input passed to currentScreenState first; a preview ignores them. The preview delay works by
 * message: StartPreview posts WM_USER, which starts a 500 ms timer, and its WM_TIMER clears
 * previewWaiting.
 */
#include "app/saver_window.h"

#include "app/screen_state.h"
#include "render/device.h"
#include "core/app_state.h"
#include "core/frame_clock.h"

namespace {

constexpr int kIconResource = 109;
constexpr UINT_PTR kPreviewTimer = 1;
constexpr UINT kPreviewDelayMs = 500;

// Input ends a full-screen run; the preview ignores it.
bool IgnoresInput() { return runMode == Preview; }

// Only exactly these commands are swallowed: a value differing in the low bits passes on.
bool IsSwallowedCommand(WPARAM command) {
  return command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_CLOSE || command == SC_SCREENSAVE;
}

void PaintPreview(HWND window) {
  HDC dc = GetDC(window);
  if (previewBitmap != nullptr) {
    SelectObject(previewDC, previewBitmap);
    // The bitmap is copied from its top-left corner at the window's size, so a larger one is
    // cropped.
    BitBlt(dc, 0, 0, windowWidth, windowHeight, previewDC, 0, 0, SRCCOPY);
  } else {
    // No picture: a plain dark pane rather than whatever the host had drawn there.
    RECT pane = {0, 0, windowWidth, windowHeight};
    FillRect(dc, &pane, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  ReleaseDC(window, dc);
}

// Mouse buttons that end the run call the screen state first, as key presses do.
LRESULT EndingButton(void (ScreenState::*handler)()) {
  if (IgnoresInput()) return 0;
  // With no screen state the button still ends the run.
  if (currentScreenState != nullptr) (currentScreenState->*handler)();
  quitRequested = true;
  return 0;
}

void OnKeyDown(WPARAM key) {
  // Keys reach the screen state only while it is sceneState; any other state ends the run at once.
  if (currentScreenState != nullptr && currentScreenState == &sceneState) {
    currentScreenState->OnKeyDown(key);
  } else {
    quitRequested = true;
  }
}

}  // namespace

bool CreateSaverWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kSaverWindowClass;
  RegisterClassExA(&windowClass);

  DWORD exStyle = 0;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (fullScreen) {
    exStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW;
    style = WS_POPUP;
    // Balanced by the ShowCursor(TRUE) at the end of WinMain.
    ShowCursor(FALSE);
  }
  saverWindow = CreateWindowExA(exStyle, kSaverWindowClass, programName, style, windowRect.left, windowRect.top,
                                windowWidth, windowHeight, fullScreen ? nullptr : parentWindow, nullptr,
                                instance, nullptr);
  return saverWindow != nullptr;
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: return 0;
    // Reporting the background as erased keeps the white class brush from painting over the frame.
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) ResetFrameClock();
      return 0;
    case WM_PAINT:
      if (runMode == Preview) PaintPreview(window);
      break;
    case WM_ACTIVATEAPP:
      if (IgnoresInput()) return 0;
      // Full screen ends as soon as another application takes activation.
      if (wParam == 0) quitRequested = true;
      break;
    case WM_KEYDOWN:
      if (!IgnoresInput()) OnKeyDown(wParam);
      return 0;
    case WM_KEYUP: return 0;
    case WM_SYSCOMMAND:
      // Returned without DefWindowProcA, these commands do not happen: no window switching, no
      // close, and no second screen saver started over this one.
      if (runMode == FullScreen && IsSwallowedCommand(wParam)) return 0;
      break;
    case WM_TIMER:
      // Any timer ends the wait; this window sets only kPreviewTimer.
      previewWaiting = false;
      KillTimer(window, kPreviewTimer);
      break;
    case WM_MOUSEMOVE:
      if (currentScreenState != nullptr) currentScreenState->OnMouseMove();
      // Moving the mouse and pressing the left button do not end the run here; releasing it does.
      return 0;
    case WM_LBUTTONDOWN:
      if (currentScreenState != nullptr) currentScreenState->OnLeftButtonDown();
      return 0;
    case WM_LBUTTONUP: return EndingButton(&ScreenState::OnLeftButtonUp);
    case WM_RBUTTONDOWN: return EndingButton(&ScreenState::OnRightButtonDown);
    case WM_RBUTTONUP: return EndingButton(&ScreenState::OnRightButtonUp);
    case WM_MBUTTONDOWN: return EndingButton(&ScreenState::OnMiddleButtonDown);
    case WM_POWERBROADCAST:
      if (IgnoresInput()) return 0;
      // A coming suspend ends the full-screen run.
      if (wParam == PBT_APMSUSPEND) quitRequested = true;
      break;
    case WM_DESTROY:
    case WM_QUIT: quitRequested = true; break;
    case WM_USER: SetTimer(window, kPreviewTimer, kPreviewDelayMs, nullptr); break;
    case WM_DISPLAYCHANGE:
      // Only the full-screen device is told the display changed.
      if (runMode == FullScreen) DisplayChanged();
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
