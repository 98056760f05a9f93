// Linux process entry: hands the command line to the system's WinMain, as the Windows loader does.
// The options of an X screen-saver hack become hints (hints.h), which the system and drivers ask.
#include <SDL.h>
#include <dbus/dbus.h>
#include <windows.h>

#include <cstdio>

#include "platform/linux/idle/idle_internal.h"
#include "platform/record/frame_count.h"
#include "hints.h"
#include "platform/win32/win32_internal.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
void Win32SetArguments(int argc, char** argv);
void Win32ResolveRegistryPaths();

namespace {

// The argument refused, and for an option that takes a value, the value given and what it takes.
void SayRefused(int argc, char** argv, const char* error) {
  const char* values = OptionValues(error);
  const char* given = nullptr;
  for (int i = 1; i + 1 < argc; i++) {
    if (argv[i] == error) given = argv[i + 1];
  }
  if (values == nullptr) {
    std::fprintf(stderr, "vesperglen: %s is not understood (see --help)\n", error);
  } else if (given == nullptr) {
    std::fprintf(stderr, "vesperglen: %s needs a value, %s (see --help)\n", error, values);
  } else {
    std::fprintf(stderr, "vesperglen: %s %s is not understood: it takes %s (see --help)\n", error, given, values);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* error = HintsFromCommandLine(argc - 1, argv + 1);
  Win32SetArguments(argc, argv);
  // Before anything changes the current folder: relative registry file names mean the starting one.
  Win32ResolveRegistryPaths();
  if (HelpAsked()) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (error != nullptr) {
    SayRefused(argc, argv, error);
    return 1;
  }
  // The idle watcher is a run of the system too, which reads its settings and starts it (idle_watch.h).
  const bool watcher = HintFlag(kHintIdle) || HintFlag(kHintAutostart);
  if (watcher && !IdleWatchPrepare(argc, argv)) return 0;
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
  // The frames counted are its saver's, which writes them itself.
  if (watcher) return result;
  FrameCountEnd();
  // libdbus keeps memory for the process until dbus_shutdown, which only the program may call (SDL
  // does not): once SDL has let go of its bus connections, the run ends with nothing held.
  if (SDL_WasInit(0) == 0) dbus_shutdown();
  return result;
}
