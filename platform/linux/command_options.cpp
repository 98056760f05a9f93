/*
 * Parses XScreenSaver-style switches into a Win32Options and keeps one set for the process, so
 * this run's settings can differ from the stored ones without changing them.
 * Win32SetCommandLineOptions installs the options. A settings read goes through
 * Win32PatchReadSettings, which keeps a copy of the stored bytes and then writes the overrides
 * over them. A later write goes through Win32UnpatchWrittenSettings, which puts the kept bytes
 * back into the overridden fields. Win32SettingsRead also applies the registry values "fit" and
 * "maxfps", and a fit given on the command line outranks the stored one.
 */
#include "platform/win32/command_options.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "platform/win32/win32_internal.h"
#include "platform/winsys/frame_pacing.h"
#include "platform/winsys/winsys.h"

namespace {

// The upper bound of --max-fps; the accepted range is 0 to 1000.
constexpr int kMaxFrameRate = 1000;

// Parsed from an empty argument list, so every override field starts at -1, meaning not given,
// until Win32SetCommandLineOptions replaces it.
Win32Options processOptions = Win32ParseOptions(0, nullptr);
// The settings as stored, from the last patched read, so a write keeps them.
uint8_t storedSettings[sizeof(Settings)];
// True only after a patched read has copied a full record. It is cleared whenever the options
// change, so an unpatch never restores bytes kept under other options.
bool storedKnown = false;

bool Is(const char* argument, const char* name) {
  // XScreenSaver hacks take -name and --name alike.
  if (argument[0] != '-') return false;
  // Only one or two dashes come off: "---fps" compares "-fps" and matches nothing.
  const char* bare = argument[1] == '-' ? argument + 2 : argument + 1;
  return std::strcmp(bare, name) == 0;
}

// The whole text must be a decimal within [low, high]. "3x" fails because end stops at 'x', and
// "7" fails against the range 0 to 6. On failure the value is left as it was.
bool SmallNumber(const char* text, int low, int high, int* value) {
  if (text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < low || n > high) return false;
  *value = int(n);
  return true;
}

// Switch pairs: --clock / --no-clock and so on.
bool Toggle(const char* argument, const char* name, int* value) {
  char negative[32] = "no-";
  // The limit of 28 characters keeps "no-", the name and its terminator within the 32 bytes.
  std::strncat(negative, name, sizeof negative - 4);
  // The positive name is tried first; "--no-clock" fails it, then matches "no-clock" and sets 0.
  if (Is(argument, name)) *value = 1;
  else if (Is(argument, negative)) *value = 0;
  else return false;
  return true;
}

// The index is the stored dayCycle value: off 0, cycle 1, sun 2. That is why --day-cycle (1) and
// --no-day-cycle (0) give the same values as --light cycle and --light off. A missing argument
// (null text) fails.
bool LightChoice(const char* text, int* value) {
  const char* const kChoices[] = {"off", "cycle", "sun"};
  for (int i = 0; i < 3; i++) {
    if (text != nullptr && std::strcmp(text, kChoices[i]) == 0) {
      *value = i;
      return true;
    }
  }
  return false;
}

// Ties an override in Win32Options to the bytes of the matching Settings member, so patching and
// unpatching can copy by offset and size.
struct Field {
  int Win32Options::*option;
  size_t offset;
  size_t size;
};

// The only options that reach a settings record. A value of -1 in any of them leaves its field as
// stored.
const Field kFields[] = {
    {&Win32Options::sceneTime, offsetof(Settings, sceneChangeTime), sizeof(Settings::sceneChangeTime)},
    {&Win32Options::clock, offsetof(Settings, showTime), sizeof(Settings::showTime)},
    {&Win32Options::music, offsetof(Settings, music), sizeof(Settings::music)},
    {&Win32Options::sounds, offsetof(Settings, sounds), sizeof(Settings::sounds)},
    {&Win32Options::dayCycle, offsetof(Settings, dayCycle), sizeof(Settings::dayCycle)},
};

// A dword, or a string of decimal digits as a hand-written file may hold; -1 otherwise.
int StoredNumber(HKEY key, const char* name) {
  // A value longer than 64 bytes makes the query fail with ERROR_MORE_DATA, which gives -1.
  BYTE value[64] = {};
  DWORD type = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, value, &size) != ERROR_SUCCESS) return -1;
  // The bytes are put together little-endian; numbers above 1000000 count as unreadable.
  if (type == REG_DWORD && size == 4) {
    const DWORD n = DWORD(value[0]) | DWORD(value[1]) << 8 | DWORD(value[2]) << 16 | DWORD(value[3]) << 24;
    return n <= 1000000 ? int(n) : -1;
  }
  while (size > 0 && value[size - 1] == '\0') size--;
  // At most six digits keeps the result at or below 999999, so the sum cannot overflow.
  if (size == 0 || size > 6) return -1;
  int number = 0;
  for (DWORD i = 0; i < size; i++) {
    if (value[i] < '0' || value[i] > '9') return -1;
    number = number * 10 + (value[i] - '0');
  }
  return number;
}

}  // namespace

// Returns 0 for anything it rejects, so a literal "0" is rejected too. For example, "0x1a" gives
// 26, while "0x", "12ab" and values above 32 bits give 0.
unsigned long Win32ParseWindowId(const char* text) {
  if (text == nullptr) return 0;
  bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  // The digit check also rejects signs and leading spaces that strtoull itself would accept. The
  // empty check catches "0x" on its own.
  if (std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != std::strlen(digits) || *digits == '\0') {
    return 0;
  }
  errno = 0;
  unsigned long long value = std::strtoull(digits, nullptr, hex ? 16 : 10);
  // errno catches overflow inside strtoull; the bound then limits the id to 32 bits.
  return errno == 0 && value <= 0xFFFFFFFFull ? static_cast<unsigned long>(value) : 0;
}

Win32Options Win32ParseOptions(int argc, const char* const* argv) {
  Win32Options o{};
  // -1 marks each of these as not given; fill, wide and the flags start false.
  o.sceneTime = o.clock = o.music = o.sounds = o.dayCycle = o.maxFps = -1;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (Is(a, "window-id") || std::strncmp(a, "--window-id=", 12) == 0) {
      const char* id = Is(a, "window-id") ? next : a + 12;
      // The next argument is taken only for the separate form. If "--window-id" comes last, id
      // stays null and the error is recorded.
      if (id == next && next != nullptr) ++i;
      // Only the first bad argument is kept in error; later arguments are still parsed.
      if (Win32ParseWindowId(id) != 0) o.windowId = id;
      else if (o.error == nullptr) o.error = a;
    } else if (Is(a, "root")) {
      o.root = true;
    } else if (Is(a, "background")) {
      o.background = true;
    } else if (Is(a, "fill") || Is(a, "fit") || Is(a, "wide")) {
      // The last of --fill, --fit and --wide wins; --fit leaves both fill and wide false.
      o.fillGiven = true;
      o.fill = Is(a, "fill");
      o.wide = Is(a, "wide");
    } else if (Is(a, "fps")) {
      o.fps = true;
    } else if (Is(a, "verbose") || std::strcmp(a, "-v") == 0) {
      o.verbose = true;
    } else if (Is(a, "max-fps")) {
      // A missing or bad number records the error, but the next argument is still consumed, so
      // "--max-fps --fps" swallows --fps as its value.
      if (!SmallNumber(next, 0, kMaxFrameRate, &o.maxFps) && o.error == nullptr) o.error = a;
      if (next != nullptr) ++i;
    } else if (Is(a, "help") || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else if (Is(a, "scene-time")) {
      if (!SmallNumber(next, 0, 6, &o.sceneTime) && o.error == nullptr) o.error = a;
      if (next != nullptr) ++i;
    } else if (Is(a, "light")) {
      // --light and --day-cycle both write dayCycle, so the later of the two wins.
      if (!LightChoice(next, &o.dayCycle) && o.error == nullptr) o.error = a;
      if (next != nullptr) ++i;
    } else if (Toggle(a, "clock", &o.clock) || Toggle(a, "music", &o.music) || Toggle(a, "sounds", &o.sounds) ||
               Toggle(a, "day-cycle", &o.dayCycle)) {
    } else if (std::strncmp(a, "--", 2) == 0 && o.error == nullptr) {
      // Unknown switches with two dashes are errors. Single-dash ones such as "-x", and words such
      // as "/s", are ignored here.
      o.error = a;
    }
  }
  return o;
}

const Win32Options& Win32CommandLineOptions() { return processOptions; }

void Win32SetCommandLineOptions(const Win32Options& options) {
  // Replacing the options drops the kept stored bytes. The fit is applied at once only when a
  // switch gave one; otherwise the current fit stays.
  processOptions = options;
  storedKnown = false;
  if (!options.fillGiven) return;
  Win32SetFillScreen(options.fill);
  Win32SetWideView(options.wide);
}

const char* Win32CommandLineFit() {
  // Null when no fit switch was given; otherwise "fill", "wide" or "fit", with fill checked first.
  if (!processOptions.fillGiven) return nullptr;
  return processOptions.fill ? "fill" : processOptions.wide ? "wide" : "fit";
}

const char* Win32OptionsHelp() {
  return "Usage: vesperglen [options] [/s | /p WINDOW | /c]\n"
         "A landscape screen saver. Without a switch it opens its settings dialog.\n"
         "\n"
         "  /s                 run full screen (the saver proper); on Wayland on every output\n"
         "  /p WINDOW          draw the preview into X window WINDOW\n"
         "  /c                 open the settings dialog\n"
         "  -window-id ID      draw into X window ID (decimal or 0x hex), as XScreenSaver asks;\n"
         "                     XSCREENSAVER_WINDOW does the same\n"
         "  -root              draw into the root window\n"
         "  --background       be the desktop background until SIGTERM: on Wayland the background\n"
         "                     layer of every output (input passes to the windows above), on X11\n"
         "                     the root window\n"
         "  --wide             on a screen wider than 4:3, widen the picture to the screen's edges\n"
         "                     (up to 21:9, bars beyond); the default where the scenes have wide\n"
         "                     backgrounds\n"
         "  --fill             fill the screen, cropping the picture (wide screens lose top and bottom)\n"
         "  --fit              show the 4:3 picture with black bars (the default otherwise)\n"
         "  --fps              show the frame rate and the cap in force (and, once on stderr, which\n"
         "                     device draws)\n"
         "  -v, --verbose      say on stderr which device draws\n"
         "  --max-fps N        draw at most N frames a second; 0, the default, draws at the\n"
         "                     display's refresh rate. Without a cap of its own the saver draws\n"
         "                     30 a second on battery\n"
         "  --scene-time N     change scenes after: 0 30 s, 1 1 min, 2 2 min, 3 3 min, 4 5 min,\n"
         "                     5 10 min, 6 never\n"
         "  --clock, --no-clock         show the time or not\n"
         "  --music, --no-music         play the music or not\n"
         "  --sounds, --no-sounds       play the ambient sounds or not\n"
         "  --light off|cycle|sun       a steady light, the light cycling every 20 s, or the\n"
         "                              light of the real sun where the time zone (or the\n"
         "                              registry values \"latitude\" and \"longitude\") says\n"
         "                              the saver is\n"
         "  --day-cycle, --no-day-cycle the same as --light cycle, --light off\n"
         "  --help             show this text\n"
         "\n"
         "The settings options apply to this run only; the settings dialog keeps the stored ones.\n"
         "The registry value \"fit\" (\"wide\", \"fill\" or \"fit\") stores the choice of --wide, --fill\n"
         "and --fit;\n"
         "\"maxfps\" (a number) is the cap when --max-fps is not given.\n"
         "It draws with OpenGL where a hardware driver answers, else with its software device;\n"
         "VESPERGLEN_DEVICE=gl or VESPERGLEN_DEVICE=software chooses. Recorded runs\n"
         "(VESPERGLEN_CAPTURE) keep the software device unless VESPERGLEN_DEVICE says otherwise.\n";
}

void Win32PatchReadSettings(uint8_t* data, uint32_t size) {
  // A record of any other size, or none, is left alone and leaves storedKnown as it was.
  if (data == nullptr || size != sizeof(Settings)) return;
  // The stored bytes are kept before any override touches them, for Win32UnpatchWrittenSettings.
  std::memcpy(storedSettings, data, sizeof storedSettings);
  storedKnown = true;
  for (const Field& field : kFields) {
    int value = processOptions.*field.option;
    if (value < 0) continue;
    // Only the field's size in low bytes is copied, so --scene-time 4 into a one-byte field writes
    // just 0x04.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::memcpy(data + field.offset, bytes, field.size);  // little-endian, as stored
  }
}

bool Win32SettingsInPlaceOfNone(std::vector<uint8_t>* record) {
  bool overridden = false;
  // Any option at 0 or above counts as an override.
  for (const Field& field : kFields) overridden = overridden || processOptions.*field.option >= 0;
  if (!overridden) return false;
  // When an override is present, the record is filled with default settings so the overrides have
  // a record to patch. With no override, the record is left untouched and false comes back.
  Settings defaults = settings;
  DefaultSettings(&defaults);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&defaults);
  record->assign(bytes, bytes + sizeof defaults);
  return true;
}

void Win32UnpatchWrittenSettings(uint8_t* data, uint32_t size) {
  // Needs a patched read since the last option change; otherwise the written record keeps the
  // override values.
  if (data == nullptr || size != sizeof(Settings) || !storedKnown) return;
  for (const Field& field : kFields) {
    // Only overridden fields go back to their stored bytes, so changes made to the other fields
    // are written as made.
    if (processOptions.*field.option >= 0) std::memcpy(data + field.offset, storedSettings + field.offset, field.size);
  }
}

void Win32SettingsRead(HKEY key, uint8_t* data, uint32_t size) {
  // The record is patched first; then the fit and the frame cap are read from their own values.
  Win32PatchReadSettings(data, size);
  char fit[16] = {};
  // One byte short of the buffer, so a 15-character value still ends in the zeroed terminator.
  DWORD fitSize = sizeof fit - 1;
  const LSTATUS fitRead = RegQueryValueExA(key, "fit", nullptr, nullptr, reinterpret_cast<BYTE*>(fit), &fitSize);
  // A value too long for the buffer is no "fill" either.
  if (fitRead == ERROR_MORE_DATA) fit[0] = '\0';
  // Once the buffer is cleared, Win32ApplyStoredFit turns an over-long value into the wide view,
  // as it does any text but "fill" and "fit". A missing value applies nothing and keeps the
  // current fit.
  if (fitRead == ERROR_SUCCESS || fitRead == ERROR_MORE_DATA) Win32ApplyStoredFit(fit);
  // -1 is passed where maxfps is absent or unreadable.
  WinsysSetStoredMaxFps(StoredNumber(key, "maxfps"));
}

void Win32ApplyStoredFit(const char* value) {
  // A fit switch on the command line outranks the stored value.
  if (processOptions.fillGiven || value == nullptr) return;
  Win32SetFillScreen(std::strcmp(value, "fill") == 0);
  // "fill" sets both fill and wide, "fit" sets neither, and any other text, "wide" included, sets
  // the wide view alone.
  Win32SetWideView(std::strcmp(value, "fit") != 0);
}
