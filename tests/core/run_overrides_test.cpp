// The run's overrides of the stored settings (the command line's --light, --no-clock, --fit...):
// applied by the settings store after its read, never written back; and the view and frame cap
// it hands down to the platform.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "hints.h"
#include "platform/d3d8/device_core.h"
#include "support/temp_files.h"

namespace {

const char kKey[] = "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n";

// A machine file with the content folder and `values`, and a user file that may follow.
struct SettingsFiles {
  TempDir dir;
  CurrentDirGuard keepCurrentDir;
  ScopedEnv user{"VESPERGLEN_REGISTRY", dir.File("user.reg").c_str()};
  ScopedEnv machine{"VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str()};

  explicit SettingsFiles(const std::string& values) {
    ClearHints();
    WriteTextFile(dir.File("machine.reg"),
                  std::string("REGEDIT4\n\n") + kKey + "\"dir\"=\"" + dir.Path() + "\"\n" + values);
    WriteTextFile(dir.File("links.txt"), "link1=vesperglen.html\r\n");
    settings = Settings{};
    BuildSettingsKeyPath();
  }
};

}  // namespace

// A size given in the environment is a screen of that size: the stored "fit" letterboxes the 4:3
// picture in it, also when no "settings" value is stored beside it (it was stretched then).
TEST(RunOverrides, AStoredFitShapesAGivenSizeWithOrWithoutStoredSettings) {
  ScopedEnv size("VESPERGLEN_SIZE", "1920x1080");
  for (const char* settingsValue :
       {"", "\"settings\"=hex:02,00,00,00,50,00,00,00,00,01,00,00,00,00,00,00,01,01,00,00\n"}) {
    for (const char* fit : {"fit", "fill"}) {
      SettingsFiles files(std::string("\"fit\"=\"") + fit + "\"\n" + settingsValue);
      LoadSettings();
      BackBufferPlacement p = ChooseBackBuffer(nullptr, 800, 600);
      EXPECT_EQ(p.pictureWidth * 3, p.pictureHeight * 4) << fit << (settingsValue[0] ? " with settings" : "");
    }
  }
}

namespace {

void RunWith(std::initializer_list<const char*> arguments) {
  ClearHints();
  ASSERT_EQ(HintsFromCommandLine(int(arguments.size()), arguments.begin()), nullptr);
}

// Scene time 2, volume 80, steady light, clock on, music on, sounds on.
const char kStoredSettings[] =
    "\"settings\"=hex:02,00,00,00,50,00,00,00,00,01,00,00,00,00,00,00,01,01,00,00\n";

}  // namespace

TEST(RunOverrides, AppliedAfterTheReadAndNeverWritten) {
  SettingsFiles files(std::string(kStoredSettings) + "\"fit\"=\"fit\"\n");
  RunWith({"--light", "sun", "--scene-time", "5", "--no-clock", "--no-music", "--wide", "/s"});
  LoadSettings();
  EXPECT_EQ(settings.dayCycle, kLightFollowsSun);
  EXPECT_EQ(settings.sceneChangeTime, 5);
  EXPECT_EQ(settings.showTime, 0);
  EXPECT_EQ(settings.music, 0);
  EXPECT_EQ(settings.sounds, 1);
  EXPECT_EQ(settings.volume, 80);
  EXPECT_STREQ(fitName, "wide");

  // A save, as at the end of every run: the overridden fields keep what was stored, a change to
  // another field (the dialog's volume) is stored.
  settings.volume = 30;
  ASSERT_TRUE(SaveSettings());
  const std::string user = ReadTextFile(files.dir.File("user.reg"));
  EXPECT_NE(user.find("hex:02,00,00,00,1e,00,00,00,00,01,00,00,00,00,00,00,01,01,00,00"), std::string::npos)
      << user;
  EXPECT_EQ(user.find("\"fit\""), std::string::npos) << "the view given is not stored";

  // The registry returns what is stored, whatever the command line says.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
  char fit[16] = {};
  DWORD size = sizeof fit;
  ASSERT_EQ(RegQueryValueExA(key, "fit", nullptr, nullptr, reinterpret_cast<BYTE*>(fit), &size), ERROR_SUCCESS);
  EXPECT_STREQ(fit, "fit");
  Settings read{};
  size = sizeof read;
  ASSERT_EQ(RegQueryValueExA(key, "settings", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read.dayCycle, 0);
  EXPECT_EQ(read.showTime, 1);
  RegCloseKey(key);

  // The next run without options reads the stored values.
  RunWith({});
  LoadSettings();
  EXPECT_EQ(settings.dayCycle, 0);
  EXPECT_EQ(settings.sceneChangeTime, 2);
  EXPECT_EQ(settings.showTime, 1);
  EXPECT_EQ(settings.volume, 30);
  EXPECT_STREQ(fitName, "fit");
  ClearHints();
}

// A first run has no stored record: the options stand on the defaults, and what the run stores
// at its end is the defaults, as on any first run.
TEST(RunOverrides, AFirstRunTakesTheOverridesAndStoresTheDefaults) {
  SettingsFiles files("");
  RunWith({"--no-clock", "--light", "sun", "--no-sounds", "/s"});
  LoadSettings();
  EXPECT_EQ(settings.showTime, 0);
  EXPECT_EQ(settings.dayCycle, kLightFollowsSun);
  EXPECT_EQ(settings.sounds, 0);
  EXPECT_EQ(settings.volume, 80);
  EXPECT_EQ(settings.music, 1);
  ASSERT_TRUE(SaveSettings());
  RunWith({});
  settings = Settings{};
  LoadSettings();
  EXPECT_EQ(settings.showTime, 1);
  EXPECT_EQ(settings.dayCycle, 0);
  EXPECT_EQ(settings.sounds, 1);
  ClearHints();
}
