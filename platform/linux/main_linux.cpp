// Linux process entry: hands the command line to the system's WinMain, as the Windows loader does.
// The options of an X screen-saver hack are the platform's (platform/win32/command_options.h).
#include <windows.h>

#include <cstdio>

#include "platform/linux/idle/idle_watch.h"
#include "platform/record/frame_count.h"
#include "platform/win32/command_options.h"
#include "platform/win32/win32_internal.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
void Win32SetArguments(int argc, char** argv);
void Win32ResolveRegistryPaths();

int main(int argc, char** argv) {
  Win32SetArguments(argc, argv);
  // Before anything changes the current folder: relative registry file names mean the starting one.
  Win32ResolveRegistryPaths();
  const Win32Options& options = Win32CommandLineOptions();
  if (options.help) {
    std::fputs(Win32OptionsHelp(), stdout);
    return 0;
  }
  if (options.error != nullptr) {
    std::fprintf(stderr, "vesperglen: %s is not understood (see --help)\n", options.error);
    return 1;
  }
  if (options.idle) return IdleWatch(argc, argv);
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
  FrameCountEnd();
  return result;
}
