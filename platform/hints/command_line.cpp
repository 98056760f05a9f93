// The command line of an X screen-saver hack, read into hints; and the --help text.
#include <cstdio>
#include <cstring>
#include <string>

#include "hints.h"
#include "platform/hints/hint_table.h"

namespace {

// Kept out of the hint table, so it is not listed under Environment, and HintText finds it only
// once the command line has set it.
constexpr char kHintHelp[] = "--help";

// Takes one or two leading dashes and then needs an exact match of the rest: "-root" and "--root"
// both match "root", while "-rootx" or a bare "root" do not.
bool Is(const char* argument, const char* name) {
  // XScreenSaver hacks take -name and --name alike.
  if (argument[0] != '-') return false;
  const char* bare = argument[1] == '-' ? argument + 2 : argument + 1;
  return std::strcmp(bare, name) == 0;
}

// --name and --no-name set the hint of --name to 1 and 0.
bool Toggle(const char* argument, const char* name) {
  // strncat keeps at most 28 characters of name, so "no-", the name and the terminator always fit
  // in the 32 bytes.
  char negative[32] = "no-";
  std::strncat(negative, name, sizeof negative - 4);
  const bool on = Is(argument, name);
  if (!on && !Is(argument, negative)) return false;
  // Both forms set the hint under the positive name: "-no-music" sets "--music" to "0", and
  // "--music" sets it to "1".
  SetHint((std::string("--") + name).c_str(), on ? "1" : "0");
  return true;
}

// Options followed by their value.
const char* const kValued[] = {kHintMaxFps, kHintSceneTime, kHintLight, kHintTimeout};

// One argument (and the value after it); false when it is an option of ours that cannot be taken.
bool TakeArgument(const char* a, const char* next, int* used) {
  *used = 1;
  // Two spellings: "-window-id ID" takes the next argument as the value, while "--window-id=ID"
  // carries the value in the same argument.
  if (Is(a, "window-id") || std::strncmp(a, "--window-id=", 12) == 0) {
    const char* id = Is(a, "window-id") ? next : a + 12;
    // The next argument is consumed even when its value is then refused, so a bad id is not read
    // again as an argument of its own. Without a next argument, id is null and the check fails.
    if (id == next && next != nullptr) *used = 2;
    if (!HintValueUsable(kHintWindowId, id)) return false;
    SetHint(kHintWindowId, id);
    return true;
  }
  // Table names carry two dashes, and name + 2 strips them for Is, so "-max-fps 30" and "--max-fps
  // 30" both set "--max-fps".
  for (const char* name : kValued) {
    if (!Is(a, name + 2)) continue;
    if (next != nullptr) *used = 2;
    if (!HintValueUsable(name, next)) return false;
    SetHint(name, next);
    return true;
  }
  // The hint name is rebuilt from the argument without its dashes, so "-root" sets "--root".
  if (Is(a, "root") || Is(a, "background") || Is(a, "fps") || Is(a, "idle") || Is(a, "autostart")) {
    SetHint((std::string("--") + (a[1] == '-' ? a + 2 : a + 1)).c_str(), "1");
  } else if (Is(a, "verbose") || std::strcmp(a, "-v") == 0) {
    SetHint(kHintVerbose, "1");
  } else if (Is(a, "fill") || Is(a, "fit") || Is(a, "wide")) {
    // The three view options all set the one "--fit" hint, with the bare word as its value ("fill"
    // for "--fill"), which its choices fit|fill|wide accept.
    SetHint(kHintViewGiven, a[1] == '-' ? a + 2 : a + 1);
  } else if (Is(a, "help") || std::strcmp(a, "-h") == 0) {
    SetHint(kHintHelp, "1");
  } else if (Is(a, "day-cycle") || Is(a, "no-day-cycle")) {
    SetHint(kHintLight, Is(a, "day-cycle") ? "cycle" : "off");
  } else if (!Toggle(a, "clock") && !Toggle(a, "music") && !Toggle(a, "sounds")) {
    // Nothing matched: an unknown argument starting with "--" is refused, while "/s", "/p", the
    // window number after "/p" and unknown single-dash words are passed over as taken.
    return std::strncmp(a, "--", 2) != 0;
  }
  return true;
}

const char kOptionsHelp[] =
    "Usage: vesperglen [options] [/s | /p WINDOW | /c]\n"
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
    "  --max-fps N        draw at most N frames a second (0 to 1000); 0, the default, draws at the\n"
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
    "  --idle             stay in the Wayland session and show the saver on every output\n"
    "                     when the desktop has been idle for a while; activity ends it\n"
    "  --timeout SECONDS  with --idle: the idle time before the saver shows (1 to 86400; else\n"
    "                     the registry value \"idletimeout\", in seconds, default 600)\n"
    "  --autostart        --idle as the autostart entry runs it at login: nothing outside\n"
    "                     Wayland, nor where another idle program runs\n"
    "  --help             show this text\n"
    "\n"
    "The settings options apply to this run only; the settings dialog keeps the stored ones.\n"
    "The registry value \"fit\" (\"wide\", \"fill\" or \"fit\") stores the choice of --wide, --fill\n"
    "and --fit;\n"
    "\"maxfps\" (a number) is the cap when --max-fps is not given.\n"
    "It draws with OpenGL where a hardware driver answers, else with its software device;\n"
    "VESPERGLEN_DEVICE=gl or VESPERGLEN_DEVICE=software chooses. Recorded runs\n"
    "(VESPERGLEN_CAPTURE) keep the software device unless VESPERGLEN_DEVICE says otherwise.\n"
    "\n"
    "Environment:\n";

// Adds two lines for each environment entry of the table: the name and its form, then its meaning.
// Text hints get no range; the others get DescribeValues' text, e.g. "(a whole number from 1 to
// 64)" after the meaning of VESPERGLEN_THREADS.
std::string MakeHelp() {
  std::string text = kOptionsHelp;
  for (int i = 0; i < kHintCount; i++) {
    const HintInfo& hint = kHints[i];
    if (!FromEnvironment(hint)) continue;
    char values[96];
    DescribeValues(hint, values, sizeof values);
    const std::string range = hint.kind == HintKind::kText ? "" : std::string(" (") + values + ")";
    text += std::string("  ") + hint.name + "=" + hint.form + "\n      " + hint.meaning + range + "\n";
  }
  return text;
}

}  // namespace

// Every argument is read even after a refusal, so later options still take effect, but only the
// first refused argument is returned. i advances by the one or two arguments TakeArgument
// consumed.
const char* HintsFromCommandLine(int argc, const char* const* argv) {
  const char* error = nullptr;
  for (int i = 0; i < argc;) {
    int used = 1;
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!TakeArgument(argv[i], next, &used) && error == nullptr) error = argv[i];
    i += used;
  }
  return error;
}

bool HelpAsked() { return HintText(kHintHelp) != nullptr; }

// The result lives in a static buffer that the next call overwrites. Either dash form is turned
// into "--name" for the lookup; environment variables, flags and entries with an empty form, such
// as --clock, give null.
const char* OptionValues(const char* option) {
  static char values[96];
  if (option == nullptr || option[0] != '-') return nullptr;
  const std::string name = std::string("--") + (option[1] == '-' ? option + 2 : option + 1);
  const HintInfo* hint = FindHint(name.c_str());
  if (hint == nullptr || FromEnvironment(*hint) || hint->kind == HintKind::kFlag || hint->form[0] == '\0') {
    return nullptr;
  }
  DescribeValues(*hint, values, sizeof values);
  return values;
}

// Built on the first call only; the static string keeps the returned pointer valid for the rest of
// the run.
const char* HelpText() {
  static const std::string text = MakeHelp();
  return text.c_str();
}
