// Stands in for the Display Properties page for the Wine checks: shows a 152 x 112 preview pane,
// starts the saver in it with "/p <pane>", keeps the pane for the given seconds, then closes it as
// the page does and waits for the saver to end. Prints the saver's process id once it runs, and
// "ended <code>" or "still running" at the end; the exit status is 0 only when the saver ended.
// Usage: preview_host.exe <saver.scr> <seconds>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Pumps the host's own messages for `milliseconds`.
void Pump(DWORD milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  while (LONG(end - GetTickCount()) > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview_host.exe <saver.scr> <seconds>\n");
    return 2;
  }
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PaneProc;
  wc.lpszClassName = "PreviewPane";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  RegisterClassA(&wc);
  HWND pane = CreateWindowExA(0, "PreviewPane", "Preview pane", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 152, 112,
                              nullptr, nullptr, nullptr, nullptr);
  char command[1024];
  std::snprintf(command, sizeof command, "\"%s\" /p %lu", argv[1],
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pane)));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", command);
    return 2;
  }
  std::printf("saver %lu\n", process.dwProcessId);
  std::fflush(stdout);
  Pump(DWORD(std::atoi(argv[2]) * 1000));
  DestroyWindow(pane);
  DWORD waited = WAIT_TIMEOUT;
  for (int i = 0; i < 300 && waited == WAIT_TIMEOUT; ++i) {
    Pump(0);
    waited = WaitForSingleObject(process.hProcess, 100);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (waited != WAIT_OBJECT_0) {
    std::printf("still running\n");
    return 1;
  }
  std::printf("ended %lu\n", code);
  return 0;
}
