// Windows starts a screen saver itself: the idle watcher is for Wayland sessions.
#include <windows.h>

#include "idle_watch.h"

int IdleWatch() {
  MessageBoxA(nullptr, "The idle watcher is for Wayland sessions: Windows starts the screen saver itself.",
              "Vesperglen", MB_OK | MB_ICONINFORMATION);
  return 1;
}
