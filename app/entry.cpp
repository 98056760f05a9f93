#include "app/entry.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/display_choice.h"
#include "app/frame_driver.h"
#include "app/hyperlink.h"
#include "app/monitor_covers.h"
#include "app/saver_window.h"
#include "app/screen_state.h"
#include "app/settings_dialog.h"
#include "core/frame_clock.h"
#include "core/idle_settings.h"
#include "core/message_pump.h"
#include "core/settings.h"
#include "hints.h"
#include "idle_watch.h"
#include "math/scalar.h"
#include "record.h"
#include "render/device.h"
#include "resources/resource.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at text as a window handle. Saturates instead of overflowing like atol would.
HWND ReadWindowNumber(const char* text) {
  unsigned long value = 0;
  for (; IsDigit(*text); text++) {
    value = value * 10 + unsigned(*text - '0');
    if (value > LONG_MAX) value = LONG_MAX;
  }
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

const char* SkipToDigit(const char* text) {
  while (*text != '\0' && !IsDigit(*text)) text++;
  return text;
}

// Splits the program path off the command line; returns where parsing goes on.
const char* ProgramPath(const char* commandLine, const char** pathStart, const char** pathEnd) {
  const char* p = commandLine;
  char terminator = ' ';
  if (*p == '"') {
    terminator = '"';
    p++;
  }
  *pathStart = p;
  while (*p != '\0' && *p != terminator) p++;
  *pathEnd = p;
  return *p == terminator ? p + 1 : p;
}

// The file name without folder and extension, cut to what programName holds.
void SetProgramName(const char* pathStart, const char* pathEnd) {
  const char* name = pathStart;
  for (const char* p = pathStart; p < pathEnd; p++) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const char* end = pathEnd;
  for (const char* p = name; p < pathEnd; p++) {
    if (*p == '.') end = p;
  }
  size_t length = size_t(end - name);
  if (length > sizeof programName - 1) length = sizeof programName - 1;
  std::memcpy(programName, name, length);
  programName[length] = '\0';
}

void SetWindowPlacement() {
  windowRect = RECT{0, 0, 0, 0};
  if (runMode == FullScreen) {
    windowWidth = 800;
    windowHeight = 600;
    fullScreen = true;
    return;
  }
  RECT client = {0, 0, 0, 0};
  GetClientRect(parentWindow, &client);
  AdjustWindowRect(&client, WS_CHILD | WS_VISIBLE, FALSE);
  windowRect.left = client.left;
  windowRect.top = client.top;
  windowWidth = client.right - client.left;
  windowHeight = client.bottom - client.top;
  fullScreen = false;
}

void EnterDataDir() {
  std::snprintf(dataDir, sizeof dataDir, "%s\\Data\\", installDir);
  SetCurrentDirectoryA(dataDir);
}

}  // namespace

RunMode ParseCommandLine(const char* commandLine) {
  const char *pathStart, *pathEnd;
  const char* p = ProgramPath(commandLine, &pathStart, &pathEnd);
  SetProgramName(pathStart, pathEnd);
  while (*p != '\0' && *p != '/' && *p != '-') p++;
  if (*p == '\0') return Configure;
  char mode = p[1];
  if (mode == 'c' || mode == 'C') {
    const char* digits = SkipToDigit(p + 1);
    parentWindow = *digits != '\0' ? ReadWindowNumber(digits) : nullptr;
    return Configure;
  }
  if (mode == 'p' || mode == 'P') {
    const char* digits = SkipToDigit(p + 1);
    if (*digits != '\0') parentWindow = ReadWindowNumber(digits);
    return Preview;
  }
  return FullScreen;
}

namespace {

// The preview picture is shown only after a 500 ms wait, pumping the saver window's messages
// meanwhile. A window that goes away during the wait ends it too, instead of waiting forever.
void StartPreview() {
  previewBitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "preview.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  previewDC = CreateCompatibleDC(nullptr);
  previewWaiting = true;
  PostMessageA(saverWindow, WM_USER, 0, 0);
  while (previewWaiting) {
    MSG msg;
    BOOL got = GetMessageA(&msg, saverWindow, 0, 0);
    if (got == 0) PostQuitMessage(0);
    if (got <= 0) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A few passes a second: nothing a user sees, and the preview notices its pane going within this.
constexpr DWORD kPreviewWaitMs = 250;

void RunMainLoop() {
  while (!quitRequested) {
    if (HandleNextMessage()) continue;
    if (runMode == FullScreen) {
      RunFrame();
    } else {
      // The preview draws only when painted: until a message comes there is nothing to do. The
      // host closing its pane should destroy our child window with it, but some systems (Wine)
      // send no WM_DESTROY to a thread that is waiting, or leave the child behind: the bounded
      // wait lets the loop see the window or its pane gone.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kPreviewWaitMs, QS_ALLINPUT);
      if (!IsWindow(saverWindow) || !IsWindow(parentWindow)) quitRequested = true;
    }
  }
}

}  // namespace

void ShutdownApp() {
  RemoveMonitorCovers();
  ReleaseDevice();
  ShutdownScene();
  // A preview window is a child of the host's pane and goes with it. Destroying it here as well
  // can wait forever on the host's thread while that thread tears the pane down (seen on Wine);
  // the window goes with the process in any case.
  if (runMode != Preview && IsWindow(saverWindow)) DestroyWindow(saverWindow);
  UnregisterClassA(kSaverWindowClass, GetModuleHandleA(nullptr));
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  currentScreenState = &sceneState;
  BuildSettingsKeyPath();
  // The idle watcher needs its own settings only: not the install folder, the links or the content.
  if (HintFlag(kHintIdle) || HintFlag(kHintAutostart)) {
    HandIdleSettingsDown();
    return IdleWatch();
  }
  RegisterHyperlinkClass();
  runMode = ParseCommandLine(GetCommandLineA());
  LoadSettings();
  RecordLoadingStep("settings");
  if (runMode == Configure) {
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), parentWindow,
                    SettingsDialogProc, 0);
    return 0;
  }
  SetWindowPlacement();
  prefer32Bit = true;
  waitForVerticalSync = true;
  EnterDataDir();
  if (!CreateSaverWindow()) return 0;
  if (runMode == Preview) StartPreview();
  if (runMode == FullScreen) {
    BuildSqrtTable();
    ChooseDisplayMode();
    if (!InitDevice(saverWindow)) return 0;
    RecordLoadingStep("device");
    DrawBlankFrame();
    if (!InitScene()) return 0;
    // On the desktop's mode the saver window covers every monitor itself.
    if (!onDesktopMode) CoverOtherMonitors();
  }
  ShowWindow(saverWindow, SW_SHOWNORMAL);
  StartFrameClock();
  RunMainLoop();
  // Stored first: whatever goes wrong while the device, the sound and the windows go, or if the
  // process is ended meanwhile, the settings are kept.
  SaveSettings();
  ShutdownApp();
  ShowCursor(TRUE);
  return 0;
}
