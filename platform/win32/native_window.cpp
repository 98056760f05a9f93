// The native windows a GPU device draws into by itself, and the frames it shows there.
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"

bool Win32FindNativeWindow(HWND, Win32NativeWindow*) { return false; }

void Win32NoteDeviceFrame(HWND window, bool) {
  ++win32FramesShown;
  Win32Window* top = Win32TopLevelOf(Win32FindWindow(window));
  if (top != nullptr) top->showsFrames = true;
}
