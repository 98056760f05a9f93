// The hint store: the command line read into hints, the environment's values checked (one line on
// stderr for one that cannot be used), and the one table the help text, the manual page and the
// README agree with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hints.h"
#include "platform/hints/hint_table.h"
#include "platform/winsys/winsys.h"
#include "support/temp_files.h"

namespace {

// The first argument refused; the hints of the arguments stay set until the next call.
const char* Parse(std::initializer_list<const char*> arguments) {
  // Each check starts from an empty store, so the assertions after a call read only the hints
  // these arguments set.
  ClearHints();
  // The list's begin() is a const char* const* array that serves as argv. A null result means
  // every argument was taken; otherwise the pointer is the refused argument itself.
  return HintsFromCommandLine(int(arguments.size()), arguments.begin());
}

// A missing hint comes back as "(none)" because building a std::string from nullptr is undefined;
// this way EXPECT_EQ compares strings and prints a readable value.
std::string Text(const char* name) {
  const char* text = HintText(name);
  return text != nullptr ? text : "(none)";
}

// Reads a file relative to the parent of VG_TEST_SOURCE_DIR. A file that cannot be opened gives an
// empty string, which the manual and README test refuses with ASSERT_FALSE.
std::string SourceFile(const char* path) {
  std::ifstream file(std::string(VG_TEST_SOURCE_DIR) + "/../" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

TEST(Hints, HackOptionsAreReadWithOneOrTwoDashes) {
  // One dash and two dashes mix freely. The hex id 0x2a reads as 42, and "/s" is taken without
  // refusal. "--fill" records the view as the text "fill".
  EXPECT_EQ(Parse({"-window-id", "0x2a", "--fps", "-root", "--fill", "/s"}), nullptr);
  EXPECT_EQ(HintWindowId(kHintWindowId), 42u);
  EXPECT_TRUE(HintFlag(kHintFps));
  EXPECT_TRUE(HintFlag(kHintRoot));
  EXPECT_FALSE(HintFlag(kHintBackground));
  EXPECT_EQ(Text(kHintViewGiven), "fill");
  // The name=value form gives the window id too; Parse has already cleared the 42 from before.
  Parse({"--window-id=77"});
  EXPECT_EQ(HintWindowId(kHintWindowId), 77u);
  // Each spelling, including the short "-h", sets the help request on its own.
  for (auto help : {"-help", "--help", "-h"}) {
    Parse({help});
    EXPECT_TRUE(HelpAsked()) << help;
  }
  // The next Parse clears the help request, and "--fit" replaces the view text.
  Parse({"--fit"});
  EXPECT_EQ(Text(kHintViewGiven), "fit");
  EXPECT_FALSE(HelpAsked());
  Parse({"-background", "-v"});
  EXPECT_TRUE(HintFlag(kHintBackground));
  EXPECT_TRUE(HintFlag(kHintVerbose));

  // Plain switches store 1 and their "--no-" forms store 0 under the same numeric hint.
  // "--day-cycle" sets the light choice to "cycle", and 6 is the highest scene time accepted.
  EXPECT_EQ(Parse({"--scene-time", "6", "--no-clock", "--music", "--no-sounds", "--day-cycle"}), nullptr);
  EXPECT_EQ(HintNumber(kHintSceneTime, -1), 6);
  EXPECT_EQ(HintNumber(kHintClock, -1), 0);
  EXPECT_EQ(HintNumber(kHintMusic, -1), 1);
  EXPECT_EQ(HintNumber(kHintSounds, -1), 0);
  EXPECT_EQ(Text(kHintLight), "cycle");
  // "/p" with a number is taken. The fallback -1 and the missing clock text show that none of the
  // previous call's hints survived.
  EXPECT_EQ(Parse({"/p", "1234"}), nullptr);
  EXPECT_EQ(HintNumber(kHintSceneTime, -1), -1);
  EXPECT_EQ(HintText(kHintClock), nullptr);

  // Every light value is stored as the text given.
  for (auto light : {"off", "cycle", "sun"}) {
    EXPECT_EQ(Parse({"-light", light}), nullptr);
    EXPECT_EQ(Text(kHintLight), light);
  }
  EXPECT_EQ(Parse({"--max-fps", "30", "/s"}), nullptr);
  EXPECT_EQ(HintNumber(kHintMaxFps, -1), 30);
  // Cleared so that later tests do not inherit these hints.
  ClearHints();
}

TEST(Hints, AnOptionOfOursWithABadValueIsRefused) {
  // Scene time runs from 0 to 6, as OptionValues says below, so 7 is refused. A value missing at
  // the end of the list is refused as well.
  EXPECT_STREQ(Parse({"--scene-time", "7"}), "--scene-time");
  EXPECT_STREQ(Parse({"--scene-time"}), "--scene-time");
  EXPECT_STREQ(Parse({"--colour"}), "--colour");
  EXPECT_STREQ(Parse({"--light", "noon"}), "--light");
  EXPECT_STREQ(Parse({"--light"}), "--light");
  // A negative number, a word, 1001 and a missing value are all refused, while 30 was taken above.
  EXPECT_STREQ(Parse({"--max-fps", "-5"}), "--max-fps");
  EXPECT_STREQ(Parse({"--max-fps", "lots"}), "--max-fps");
  EXPECT_STREQ(Parse({"--max-fps", "1001"}), "--max-fps");
  EXPECT_STREQ(Parse({"--max-fps"}), "--max-fps");
  // A window that is no number was taken silently, and the saver drew elsewhere.
  for (const char* bad : {"zz-not-a-number", "77x", "", "-5", " 77", "0", "0x", "0x100000000"}) {
    // The refused ids are: text, trailing characters, empty, negative, a leading space, zero, a
    // bare prefix, and 0x100000000, which is 2^32 and one past a 32-bit id.
    EXPECT_STREQ(Parse({"-window-id", bad, "/s"}), "-window-id") << '"' << bad << '"';
  }
  // In the name=value form, the whole argument is what comes back as refused.
  EXPECT_STREQ(Parse({"--window-id=zz"}), "--window-id=zz");
  EXPECT_STREQ(Parse({"-window-id"}), "-window-id");
  // An upper-case prefix is accepted, and 4294967295 (2^32 - 1) is the largest id taken.
  EXPECT_EQ(Parse({"-window-id", "0X2A"}), nullptr);
  EXPECT_EQ(Parse({"-window-id", "4294967295"}), nullptr);
  EXPECT_EQ(HintWindowId(kHintWindowId), 4294967295u);
  // The refusal can say what the option takes; switches and unknown words take nothing.
  EXPECT_STREQ(OptionValues("--light"), "one of off|cycle|sun");
  EXPECT_STREQ(OptionValues("-scene-time"), "a whole number from 0 to 6");
  EXPECT_EQ(OptionValues("--root"), nullptr);
  EXPECT_EQ(OptionValues("--colour"), nullptr);
  EXPECT_EQ(OptionValues("/s"), nullptr);
  ClearHints();
}

TEST(Hints, NamedWindowThenTheDaemonsWindowThenTheRootIsDrawnInto) {
  ScopedEnv daemon("XSCREENSAVER_WINDOW", "0x2a");
  // With only --root given, the id from the environment wins: 0x2a, which is 42.
  Parse({"--root"});
  EXPECT_EQ(WinsysSaverHostWindowId(), 0x2Au);  // the daemon's window covers the root
  // An explicit -window-id outranks the environment's window even when --root is given.
  Parse({"-window-id", "77", "--root"});
  EXPECT_EQ(WinsysSaverHostWindowId(), 77u);
  ClearHints();
}

// Each value the saver cannot use is said once, naming the variable, what it expected and what
// the saver does instead; the caller's fallback stands.
TEST(Hints, AnUnusableValueIsSaidOnceAndTheFallbackTaken) {
  // expected and instead are fragments, searched for with find, so a case need not spell out the
  // whole message or the upper bound of a range.
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
    const char* instead;
  };
  // Near misses of each kind: padding spaces, zero, out-of-range numbers, a unit suffix, malformed
  // times (negative fields, no time, month 13, hour 24, a trailing space), an unknown choice, and
  // flags that are neither 0 nor 1.
  const Case cases[] = {
      {"VESPERGLEN_THREADS", "abc", "a whole number from 1 to 64", "draws on every processor"},
      {"VESPERGLEN_THREADS", "0", "a whole number from 1 to 64", "draws on every processor"},
      {"VESPERGLEN_THREADS", "-1", "a whole number from 1 to 64", "draws on every processor"},
      {"VESPERGLEN_THREADS", "1000", "a whole number from 1 to 64", "draws on every processor"},
      {"VESPERGLEN_THREADS", " 3", "a whole number from 1 to 64", "draws on every processor"},
      {"VESPERGLEN_FRAME_MS", "-20", "a whole number from 0 to", "keeps the real clock"},
      {"VESPERGLEN_FRAME_MS", "20ms", "a whole number from 0 to", "keeps the real clock"},
      {"VESPERGLEN_FRAMES", "ten", "a whole number from 0 to", "runs until it is ended"},
      {"VESPERGLEN_CAPTURE_EVERY", "0", "a whole number from 1 to", "captures every frame"},
      {"VESPERGLEN_WALL_CLOCK", "2026-06-21 -1:-5", "a local time like", "starts from the real time"},
      {"VESPERGLEN_WALL_CLOCK", "2026-06-21", "a local time like", "starts from the real time"},
      {"VESPERGLEN_WALL_CLOCK", "2026-13-01 10:00", "a local time like", "starts from the real time"},
      {"VESPERGLEN_WALL_CLOCK", "2026-06-21 24:00", "a local time like", "starts from the real time"},
      {"VESPERGLEN_WALL_CLOCK", "2026-06-21 10:00 ", "a local time like", "starts from the real time"},
      {"VESPERGLEN_DEVICE", "vulkan", "one of gl|software", "chooses as without it"},
      {"VESPERGLEN_NO_SHM", "yes", "0 or 1", "presents without MIT-SHM"},
      {"VESPERGLEN_TRACE", "on", "0 or 1", "reports the steps"},
      {"VESPERGLEN_SIZE", " 800x600", "WxH, each from 1 to 16384", "draws at the window's size"},
      {"VESPERGLEN_SIZE", "800x600 ", "WxH, each from 1 to 16384", "draws at the window's size"},
      {"VESPERGLEN_SIZE", "0x600", "WxH, each from 1 to 16384", "draws at the window's size"},
      {"VESPERGLEN_SIZE", "20000x600", "WxH, each from 1 to 16384", "draws at the window's size"},
      {"VESPERGLEN_SIZE", "800x-600", "WxH, each from 1 to 16384", "draws at the window's size"},
      {"XSCREENSAVER_WINDOW", "window", "an X window id", "draws into the root window or its own"},
  };
  for (const Case& c : cases) {
    // The variable is restored when each iteration ends. ClearHints makes sure no set hint hides
    // the environment's value.
    ScopedEnv variable(c.name, c.text);
    ClearHints();
    // Capturing begins before the first read, so the warning from that read lands in `said`.
    testing::internal::CaptureStderr();
    tm time{};
    int width = 0, height = 0;
    // The hint's kind picks the typed reader. The fallback -7 must come back unchanged, a window
    // id reads as 0, and an unusable flag value still reads as true.
    switch (FindHint(c.name)->kind) {
      case HintKind::kSize: EXPECT_FALSE(HintSize(c.name, &width, &height)) << c.text; break;
      case HintKind::kNumber: EXPECT_EQ(HintNumber(c.name, -7), -7) << c.text; break;
      case HintKind::kLocalTime: EXPECT_FALSE(HintLocalTime(c.name, &time)) << c.text; break;
      case HintKind::kChoice: EXPECT_EQ(HintChoice(c.name, -7), -7) << c.text; break;
      case HintKind::kFlag: EXPECT_TRUE(HintFlag(c.name)) << c.text; break;
      case HintKind::kWindowId: EXPECT_EQ(HintWindowId(c.name), 0u) << c.text; break;
      // Any other kind fails the test and names the variable.
      default: FAIL() << c.name;
    }
    // Readers of other kinds are asked about the same variable again. The single-newline check
    // below proves none of them repeats the warning.
    HintNumber(c.name, -7), HintLocalTime(c.name, &time), HintSize(c.name, &width, &height);  // asked again
    const std::string said = testing::internal::GetCapturedStderr();
    // The line must begin with the program name and the variable with its raw value quoted, e.g.
    // vesperglen: VESPERGLEN_THREADS=" 3" is not ...
    const std::string line = std::string("vesperglen: ") + c.name + "=\"" + c.text + "\" is not ";
    EXPECT_EQ(said.find(line), 0u) << said;
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    EXPECT_NE(said.find(c.instead), std::string::npos) << said;
    // The only newline is the last character, so exactly one line was written.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
  ClearHints();
}

TEST(Hints, UsableValuesAreTakenAsGiven) {
  ClearHints();
  // Any warning from the reads below would make the empty-stderr check at the end fail.
  testing::internal::CaptureStderr();
  {
    ScopedEnv threads("VESPERGLEN_THREADS", "64");
    // 64 is the top of the thread range and is taken as given.
    EXPECT_EQ(HintNumber("VESPERGLEN_THREADS", 0), 64);
  }
  {
    ScopedEnv empty("VESPERGLEN_THREADS", "");
    // An empty value counts as unset: the fallback 0 is returned and no warning is written.
    EXPECT_EQ(HintNumber("VESPERGLEN_THREADS", 0), 0) << "empty is unset";
  }
  int width = 0, height = 0;
  {
    // Each side lies inside 1 to 16384.
    ScopedEnv size("VESPERGLEN_SIZE", "7680x4320");
    EXPECT_TRUE(HintSize("VESPERGLEN_SIZE", &width, &height));
    EXPECT_EQ(width, 7680);
    EXPECT_EQ(height, 4320);
  }
  tm time{};
  {
    // A date and time joined by T is read into struct tm.
    ScopedEnv clock("VESPERGLEN_WALL_CLOCK", "2026-06-21T21:25:07");
    ASSERT_TRUE(HintLocalTime("VESPERGLEN_WALL_CLOCK", &time));
    // As struct tm defines them, tm_year counts from 1900 and tm_mon from 0. tm_isdst of -1 leaves
    // daylight saving for mktime to work out.
    EXPECT_EQ(time.tm_year, 126);
    EXPECT_EQ(time.tm_mon, 5);
    EXPECT_EQ(time.tm_mday, 21);
    EXPECT_EQ(time.tm_hour, 21);
    EXPECT_EQ(time.tm_min, 25);
    EXPECT_EQ(time.tm_sec, 7);
    EXPECT_EQ(time.tm_isdst, -1);
  }
  {
    ScopedEnv flag("VESPERGLEN_NO_SHM", "0");
    // "0" is a usable flag value and reads false, unlike the unusable values above, which read
    // true.
    EXPECT_FALSE(HintFlag("VESPERGLEN_NO_SHM"));
  }
  {
    // A hint set wins over the environment, and clearing it gives the environment back.
    ScopedEnv device("VESPERGLEN_DEVICE", "gl");
    // The choice index follows the order gl|software: gl is 0, software is 1.
    EXPECT_EQ(HintChoice("VESPERGLEN_DEVICE", -1), 0);
    SetHint("VESPERGLEN_DEVICE", "software");
    EXPECT_EQ(HintChoice("VESPERGLEN_DEVICE", -1), 1);
    // A null value removes the set hint.
    SetHint("VESPERGLEN_DEVICE", nullptr);
    EXPECT_EQ(HintChoice("VESPERGLEN_DEVICE", -1), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ClearHints();
}

// The table is the list: --help is made from it, the manual page and the README name every
// variable in it and no other.
TEST(Hints, HelpManualAndReadmeListTheTablesVariables) {
  const std::string help = HelpText();
  const std::string manual = SourceFile("platform/xscreensaver/vesperglen.6");
  const std::string readme = SourceFile("README.md");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  // Command-line options are matched without their first character, so one search finds the option
  // written with one dash or two.
  for (int i = 0; i < kHintCount; i++) {
    const std::string name = kHints[i].name;
    if (!FromEnvironment(kHints[i])) {
      EXPECT_NE(help.find(name.substr(1)), std::string::npos) << name;
      std::string roff = name.substr(1);  // the manual escapes its dashes
      // Each '-' becomes "\-", e.g. "window-id" gives "window\-id". Stepping by 2 skips the dash
      // just inserted so it is not found again.
      for (size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2) roff.replace(at, 1, "\\-");
      EXPECT_NE(manual.find(roff), std::string::npos) << name;
      continue;
    }
    // Environment variables must appear in the help as NAME=, in the manual as a .B line of their
    // own, and in the README in backticks.
    EXPECT_NE(help.find(name + "="), std::string::npos) << name;
    EXPECT_NE(manual.find(".B " + name), std::string::npos) << name << " has no entry of its own in the manual";
    EXPECT_NE(readme.find("`" + name), std::string::npos) << name;
  }
  for (const std::string& text : {manual, readme}) {
    // Works the other way round: every VESPERGLEN_ word in the manual or README must be a table
    // entry. The name ends at the first character that is not a capital or an underscore; if it
    // runs to the end of the text, npos makes substr take the rest.
    for (size_t at = 0; (at = text.find("VESPERGLEN_", at)) != std::string::npos; at++) {
      const size_t end = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at);
      const std::string name = text.substr(at, end - at);
      EXPECT_NE(FindHint(name.c_str()), nullptr) << name << " is not in the table";
    }
  }
}
