// The run's hints, on both platforms: the environment variables the saver reads and the options of
// its command line, read and checked in one place (hint_table.cpp lists them with their ranges),
// and values the system hands down to the platform. A hint set here wins over the environment; a
// variable is read afresh at every ask, so it may be set at any time before it is needed.
// A value the saver cannot use is said once on stderr (the variable, what was expected, what the
// saver does instead) and the caller's fallback taken.
#pragma once
#include <ctime>

// Options of the command line (platform/hints/command_line.cpp parses them).
constexpr char kHintWindowId[] = "--window-id";     // the X window to draw into
constexpr char kHintRoot[] = "--root";              // draw into the root window
constexpr char kHintBackground[] = "--background";  // be the desktop background
constexpr char kHintFps[] = "--fps";                // the frame-rate overlay
constexpr char kHintVerbose[] = "--verbose";        // say which device draws
constexpr char kHintMaxFps[] = "--max-fps";         // frames a second at most, 0 the refresh rate
// The idle watcher (idle_watch.h).
constexpr char kHintIdle[] = "--idle";            // watch the Wayland session, show the saver when idle
constexpr char kHintAutostart[] = "--autostart";  // --idle as started at login, which steps aside quietly
constexpr char kHintTimeout[] = "--timeout";      // seconds of idle before the saver shows
// Overrides of the stored settings for this run only.
constexpr char kHintSceneTime[] = "--scene-time";  // 0..6, as Settings::sceneChangeTime
constexpr char kHintClock[] = "--clock";           // 0 or 1
constexpr char kHintMusic[] = "--music";           // 0 or 1
constexpr char kHintSounds[] = "--sounds";         // 0 or 1
constexpr char kHintLight[] = "--light";           // off, cycle or sun
constexpr char kHintViewGiven[] = "--fit";         // fit, fill or wide (--fit, --fill, --wide)

// Set by the system once its settings are read, for the platform to ask.
constexpr char kHintFrameCap[] = "frame-cap";  // frames a second at most, 0 none: the user's cap in force
// The idle watcher's settings (idle_watch.h), in seconds.
constexpr char kHintIdleTimeout[] = "idle-timeout";  // idle time before the saver shows
constexpr char kHintLockTimeout[] = "lock-timeout";  // then the time before the session locks, 0 never
constexpr char kHintLockCommand[] = "lock-command";  // run by /bin/sh to lock; unset: loginctl lock-session
constexpr char kHintIdleAtLogin[] = "idle-at-login";  // 0 keeps --autostart from watching
constexpr int kDefaultIdleSeconds = 600;  // the idle time where the user set none

// Sets a hint for the rest of the run; null clears it (the environment answers again).
void SetHint(const char* name, const char* value);
void SetHintNumber(const char* name, long long value);
// Clears every hint set (tests).
void ClearHints();

// The hint's text: the one set, else the environment's; null when neither is, or it is empty.
const char* HintText(const char* name);
// On or off: unset or "0" off, "1" on; anything else is said and taken as on.
bool HintFlag(const char* name);
// A whole number within the hint's range; `fallback` when unset or not one.
long long HintNumber(const char* name, long long fallback);
// The index of the hint's value among its choices; `fallback` when unset or none of them.
int HintChoice(const char* name, int fallback);
// "WxH", each side from 1 to the hint's largest; false when unset or not such a size.
bool HintSize(const char* name, int* width, int* height);
// "YYYY-MM-DD HH:MM[:SS]" (or with a T): a local time, tm_isdst -1 for mktime; false when unset
// or not such a time.
bool HintLocalTime(const char* name, tm* time);
// An X window id in decimal or 0x hex; 0 when unset or none (X ids are 32 bits, never 0).
unsigned long HintWindowId(const char* name);

// The command line of an X screen-saver hack (argv without argv[0]): each option understood
// becomes its hint. The system's own switches (/s, /c, /p N) are passed over. Returns the first
// argument that is an option of ours it cannot take (an unknown --name, a bad value), or null.
const char* HintsFromCommandLine(int argc, const char* const* argv);
// True when the command line asked for the help text, which HelpText() gives.
bool HelpAsked();
const char* HelpText();
// What an option of the command line that takes a value takes ("a whole number from 0 to 6", "one
// of off|cycle|sun"), for the line that refuses a bad one; null for other arguments.
const char* OptionValues(const char* option);
