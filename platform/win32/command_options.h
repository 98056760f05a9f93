// Platform-internal: the Linux command-line options of an X screen-saver hack, read before the
// system's own command line is (which sees only its first switch). They change this run only:
// the settings they override are read patched and written back as they were stored.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

struct Win32Options {
  const char* windowId;  // -window-id / --window-id: the X window to draw into, or null
  bool root;             // -root / --root: draw into the root window
  bool background;       // --background: a desktop background (Wayland's background layer, else the
                         // root window) that input does not end
  bool fillGiven, fill;  // --fill / --fit / --wide
  bool wide;             // --wide
  bool fps;              // -fps / --fps: frame-rate overlay
  bool verbose;          // -v / --verbose: say which device draws
  int maxFps;            // --max-fps N: at most N frames a second, 0 the refresh rate; -1 not given
  bool help;             // --help / -help / -h
  const char* error;     // the first argument not understood, or null
  // Overrides of the stored settings; -1 leaves the stored value.
  int sceneTime;  // 0..6: 30 s, 1, 2, 3, 5, 10 min, eternity
  int clock, music, sounds;  // 0 or 1
  int dayCycle;              // --light: 0 off, 1 cycle, 2 sun (--day-cycle, --no-day-cycle: 1, 0)
  // The idle watcher (platform/linux/idle/).
  bool idle;         // --idle: watch the Wayland session and show the saver when it is idle
  bool autostart;    // --autostart: --idle as started at login, which steps aside quietly
  int idleTimeout;   // --timeout SECONDS: idle time before the saver shows; -1 not given
};

// Parses argv (without argv[0]); unknown arguments set `error` only when they look like options
// of ours (double dash), since the system's switches (/s, /c, /p N) are not ours to judge.
Win32Options Win32ParseOptions(int argc, const char* const* argv);
// An X window id in decimal or 0x hex; 0 when the text is none (X ids are 32 bits, never 0).
unsigned long Win32ParseWindowId(const char* text);
// The options of this process, parsed by Win32SetArguments.
const Win32Options& Win32CommandLineOptions();
void Win32SetCommandLineOptions(const Win32Options& options);
// The text --help prints.
const char* Win32OptionsHelp();

// Registry hooks, for the value named "settings": patches a freshly read copy with the
// overrides; before a write, puts the stored bytes back where an override stands.
void Win32PatchReadSettings(uint8_t* data, uint32_t size);
// What the registry calls when "settings" was read through `key`: the patch above, then the
// Linux build's own values beside it ("fit", "maxfps"), read through the same key.
void Win32SettingsRead(HKEY key, uint8_t* data, uint32_t size);
void Win32UnpatchWrittenSettings(uint8_t* data, uint32_t size);
// When "settings" is not stored and the command line overrides some of it: the record the read
// stands on (the defaults), so the overrides apply on a first run too; false otherwise.
bool Win32SettingsInPlaceOfNone(std::vector<uint8_t>* record);
// The stored "fit" value ("fit", "fill" or "wide") decides when the command line does not.
void Win32ApplyStoredFit(const char* value);
// A stored number: a dword, or a string of decimal digits as a hand-written file may hold; -1
// when absent or neither.
int Win32StoredNumber(HKEY key, const char* name);
// The "fit" the command line gives ("fit", "fill" or "wide"), which a read of that value answers
// in place of the stored one; null when none was given.
const char* Win32CommandLineFit();
