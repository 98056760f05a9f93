// The idle watcher's stored settings, read by the settings store and handed down as hints: the
// defaults, the stored values, --timeout for the run, and values the watcher must not take as
// they stand.
#include <gtest/gtest.h>

#include <string>

#include "core/idle_settings.h"
#include "core/settings.h"
#include "hints.h"
#include "support/temp_files.h"

namespace {

struct IdleSettingsFiles {
  TempDir dir;
  ScopedEnv user{"VESPERGLEN_REGISTRY", dir.File("user.reg").c_str()};
  ScopedEnv machine{"VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str()};

  IdleSettingsFiles() { BuildSettingsKeyPath(); }
  // Stores `values` on the saver's key, then hands the settings down with the command line's
  // --timeout (none when 0).
  void HandDown(const std::string& values, int timeoutOption = 0) {
    WriteTextFile(dir.File("user.reg"),
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n" + values);
    ClearHints();
    if (timeoutOption > 0) SetHintNumber(kHintTimeout, timeoutOption);
    HandIdleSettingsDown();
  }
  ~IdleSettingsFiles() { ClearHints(); }
};

}  // namespace

TEST(IdleSettings, HandsDownTheDefaultsWithoutAStoredValue) {
  IdleSettingsFiles files;
  ClearHints();
  HandIdleSettingsDown();
  EXPECT_EQ(HintNumber(kHintIdleTimeout, -1), 600);
  EXPECT_EQ(HintNumber(kHintLockTimeout, -1), 0) << "no lock unless asked";
  EXPECT_EQ(HintText(kHintLockCommand), nullptr) << "the desktop's own lock";
  EXPECT_STREQ(HintText(kHintIdleAtLogin), "1");
}

TEST(IdleSettings, HandsDownTheStoredValuesAndTheRunsTimeout) {
  IdleSettingsFiles files;
  const std::string stored = "\"idletimeout\"=dword:00000078\n\"locktimeout\"=\"300\"\n"
                             "\"lockcommand\"=\"swaylock -f -c 000000\"\n\"idleatlogin\"=dword:00000000\n";
  files.HandDown(stored);
  EXPECT_EQ(HintNumber(kHintIdleTimeout, -1), 120);
  EXPECT_EQ(HintNumber(kHintLockTimeout, -1), 300);
  EXPECT_STREQ(HintText(kHintLockCommand), "swaylock -f -c 000000");
  EXPECT_STREQ(HintText(kHintIdleAtLogin), "0");

  files.HandDown(stored, 3);
  EXPECT_EQ(HintNumber(kHintIdleTimeout, -1), 3) << "--timeout wins for the run";
  EXPECT_EQ(HintNumber(kHintLockTimeout, -1), 300);
}

TEST(IdleSettings, OddStoredValuesGiveTheDefaultsOrTheLimits) {
  IdleSettingsFiles files;
  files.HandDown("\"idletimeout\"=\"soon\"\n\"locktimeout\"=dword:000f4240\n\"lockcommand\"=dword:00000001\n");
  EXPECT_EQ(HintNumber(kHintIdleTimeout, -1), 600) << "not a number: the default";
  EXPECT_EQ(HintNumber(kHintLockTimeout, -1), 86400) << "a million seconds: a day at most";
  EXPECT_EQ(HintText(kHintLockCommand), nullptr) << "no text: no command";
  files.HandDown("\"idletimeout\"=dword:00000000\n");
  EXPECT_EQ(HintNumber(kHintIdleTimeout, -1), 600) << "0 would show the saver at once";
  files.HandDown("\"lockcommand\"=\"" + std::string(300, 'x') + "\"\n");
  EXPECT_EQ(HintText(kHintLockCommand), nullptr) << "a command cut short would run something else";
}
