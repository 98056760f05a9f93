// The run's overrides of the stored settings (the command line's --light, --no-clock, --fit...):
// applied by the settings store after its read, never written back; and the view and frame cap
// it hands down to the platform.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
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
