/*
 * Holds one table of every hint, each with its kind, its range or choices, the form and meaning
 * --help prints, and what the saver does with an unusable value. Lookups scan the table by exact
 * name. A leading dash marks a command-line option, anything else an environment variable.
 * DescribeValues turns an entry into the words used by the refusal line on stderr, by --help and
 * by OptionValues.
 */
#include "platform/hints/hint_table.h"

#include <cstdio>
#include <cstring>

// An entry's position also indexes the per-hint refusal line in hints.cpp, so the table must not
// grow past that array's 64 lines. Option names keep both dashes, because the command-line parser
// and OptionValues build "--name" before looking up.
const HintInfo kHints[] = {
    // Where the saver draws.
    {"--window-id", HintKind::kWindowId, 0, 0, nullptr, "ID", "draw into X window ID (decimal or 0x hex)",
     "exits"},
    {"XSCREENSAVER_WINDOW", HintKind::kWindowId, 0, 0, nullptr, "ID",
     "the X window to draw into, as -window-id", "draws into the root window or its own"},
    {"--root", HintKind::kFlag, 0, 1, nullptr, "", "draw into the root window", "exits"},
    {"--background", HintKind::kFlag, 0, 1, nullptr, "", "be the desktop background until SIGTERM", "exits"},
    {"--fps", HintKind::kFlag, 0, 1, nullptr, "", "show the frame rate and the cap in force", "exits"},
    {"--verbose", HintKind::kFlag, 0, 1, nullptr, "", "say on stderr which device draws", "exits"},
    {"--max-fps", HintKind::kNumber, 0, 1000, nullptr, "N", "draw at most N frames a second, 0 the refresh rate",
     "exits"},
    // The idle watcher.
    {"--idle", HintKind::kFlag, 0, 1, nullptr, "", "show the saver when the Wayland desktop is idle", "exits"},
    {"--autostart", HintKind::kFlag, 0, 1, nullptr, "", "--idle as started at login", "exits"},
    {"--timeout", HintKind::kNumber, 1, 86400, nullptr, "SECONDS", "the idle time before the saver shows", "exits"},
    // The stored settings this run overrides.
    {"--scene-time", HintKind::kNumber, 0, 6, nullptr, "N", "the scene-change time (0 30 s ... 6 never)", "exits"},
    {"--clock", HintKind::kNumber, 0, 1, nullptr, "", "show the time or not", "exits"},
    {"--music", HintKind::kNumber, 0, 1, nullptr, "", "play the music or not", "exits"},
    {"--sounds", HintKind::kNumber, 0, 1, nullptr, "", "play the ambient sounds or not", "exits"},
    {"--light", HintKind::kChoice, 0, 0, "off|cycle|sun", "off|cycle|sun", "the light", "exits"},
    {"--fit", HintKind::kChoice, 0, 0, "fit|fill|wide", "fit|fill|wide", "the view (--fit, --fill, --wide)",
     "exits"},
    // The environment.
    {"VESPERGLEN_REGISTRY", HintKind::kText, 0, 0, nullptr, "file", "the user's settings file", ""},
    {"VESPERGLEN_MACHINE_REGISTRY", HintKind::kText, 0, 0, nullptr, "file",
     "the machine-wide settings file, instead of the installed one", ""},
    {"VESPERGLEN_DEVICE", HintKind::kChoice, 0, 0, "gl|software", "gl|software",
     "draw with the OpenGL device or the software device", "chooses as without it"},
    {"VESPERGLEN_THREADS", HintKind::kNumber, 1, 64, nullptr, "n",
     "the software device draws frames of a million pixels and more on n threads", "draws on every processor"},
    {"VESPERGLEN_SIZE", HintKind::kSize, 1, kMaxGivenSide, nullptr, "WxH",
     "draw what a W x H screen shows, whatever the window's size", "draws at the window's size"},
    {"VESPERGLEN_WALL_CLOCK", HintKind::kLocalTime, 0, 0, nullptr, "YYYY-MM-DD HH:MM[:SS]",
     "the local time the run starts from", "starts from the real time"},
    {"VESPERGLEN_FRAME_MS", HintKind::kNumber, 0, 4294967295, nullptr, "n",
     "a virtual clock advancing by n milliseconds a frame", "keeps the real clock"},
    {"VESPERGLEN_FRAMES", HintKind::kNumber, 0, 2147483647, nullptr, "n", "end the run after n frames",
     "runs until it is ended"},
    {"VESPERGLEN_CAPTURE", HintKind::kText, 0, 0, nullptr, "folder", "write the frames as PNG pictures into folder",
     ""},
    {"VESPERGLEN_CAPTURE_EVERY", HintKind::kNumber, 1, 2147483647, nullptr, "n", "capture every n-th frame only",
     "captures every frame"},
    {"VESPERGLEN_AUDIO_OUT", HintKind::kText, 0, 0, nullptr, "file.wav", "mix the sound into a WAV file", ""},
    {"VESPERGLEN_DRAW_EVERYTHING", HintKind::kChoice, 0, 0, "0|1", "0|1",
     "1: the software device draws every pixel of every frame, for comparison; 0: it redraws only the "
     "changed tiles at every size, not only from a million pixels",
     "redraws the changed tiles of large frames"},
    {"VESPERGLEN_NO_SHM", HintKind::kFlag, 0, 1, nullptr, "1", "present into X windows without MIT-SHM",
     "presents without MIT-SHM"},
    {"VESPERGLEN_FRAME_COUNT", HintKind::kText, 0, 0, nullptr, "file", "write the frames shown into file", ""},
    {"VESPERGLEN_TRACE", HintKind::kFlag, 0, 1, nullptr, "1", "report each step of start-up on stderr",
     "reports the steps"},
};
// Derived from the array itself, so adding or removing an entry needs no other change here.
const int kHintCount = int(sizeof kHints / sizeof kHints[0]);

// A linear scan with strcmp, so the name must match exactly, dashes and case included: "-root" or
// "root" finds nothing. Callers turn either dash form into "--name" first.
const HintInfo* FindHint(const char* name) {
  for (int i = 0; i < kHintCount; i++) {
    if (std::strcmp(kHints[i].name, name) == 0) return &kHints[i];
  }
  return nullptr;
}

// Only the first character decides: "--timeout" is an option, while "VESPERGLEN_SIZE" is read with
// getenv.
bool FromEnvironment(const HintInfo& hint) { return hint.name[0] != '-'; }

// snprintf truncates to size and always terminates the text. For example, VESPERGLEN_FRAME_MS
// gives "a whole number from 0 to 4294967295", and --light gives "one of off|cycle|sun" with the
// bars kept.
void DescribeValues(const HintInfo& hint, char* text, int size) {
  switch (hint.kind) {
    case HintKind::kText:
      std::snprintf(text, size_t(size), "a %s", hint.form);
      break;
    case HintKind::kFlag:
      std::snprintf(text, size_t(size), "0 or 1");
      break;
    case HintKind::kNumber:
      std::snprintf(text, size_t(size), "a whole number from %lld to %lld", hint.low, hint.high);
      break;
    case HintKind::kChoice:
      std::snprintf(text, size_t(size), "one of %s", hint.choices);
      break;
    case HintKind::kSize:
      std::snprintf(text, size_t(size), "WxH, each from 1 to %lld", hint.high);
      break;
    case HintKind::kLocalTime:
      std::snprintf(text, size_t(size), "a local time like 2026-06-21 21:25");
      break;
    case HintKind::kWindowId:
      std::snprintf(text, size_t(size), "an X window id (decimal or 0x hex)");
      break;
  }
}
