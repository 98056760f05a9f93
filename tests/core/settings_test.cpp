/*
 * Tests reading and saving the stored settings. LoadSettings fills the settings and
 * extendedSettings records and the name strings from the user and machine registry files. It falls
 * back to defaults for missing or wrong-sized values. SaveSettings writes the 20-byte settings
 * record to the user file. The fixture gives each test a machine file whose "dir" is the scratch
 * folder, with a links.txt there holding a link1.
 */
#include "core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

const char kKey[] = "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n";

// Formats bytes as a registry file's hex list, for example {8, 1} as hex:08,01.
std::string Hex(const std::vector<int>& bytes) {
  std::string text = "hex:";
  char byte[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(byte, sizeof byte, "%02x", bytes[i]);
    if (i > 0) text += ',';
    text += byte;
  }
  return text;
}

// A user registry file and a machine-wide one whose "dir" is a scratch installation folder.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    userEnv = std::make_unique<ScopedEnv>("VESPERGLEN_REGISTRY", dir.File("user.reg").c_str());
    machineEnv =
        std::make_unique<ScopedEnv>("VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str());
    // The machine file names the scratch folder as "dir", so links.txt is found there.
    WriteMachineFile("");
    WriteTextFile(dir.File("links.txt"), "link0=no\r\nlink1=https://example.org/saver\r\n");
    settings = Settings{};
    extendedSettings = ExtendedSettings{};
    BuildSettingsKeyPath();
  }
  void WriteMachineFile(const std::string& values) {
    WriteTextFile(dir.File("machine.reg"), std::string("REGEDIT4\n\n") + kKey + "\"dir\"=\"" +
                                               dir.Path() + "\"\n" + values);
  }
  void WriteUserFile(const std::string& values) {
    WriteTextFile(dir.File("user.reg"), std::string("REGEDIT4\n\n") + kKey + values);
  }
  // Reads the raw "settings" value back from the registry. The 64-byte buffer is larger than the
  // record, so the size returned is the stored length.
  std::vector<unsigned char> StoredSettings() {
    std::vector<unsigned char> bytes(64);
    DWORD size = DWORD(bytes.size());
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "settings", nullptr, nullptr, bytes.data(), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    bytes.resize(size);
    return bytes;
  }

  TempDir dir;
  CurrentDirGuard keepCurrentDir;
  std::unique_ptr<ScopedEnv> userEnv, machineEnv;
};

TEST_F(SettingsTest, MissingValuesGiveDefaultsThatAreStoredAsExactBytes) {
  // A missing record leaves this field alone. It is zeroed before the save so the expected bytes
  // begin with zeros.
  settings.sceneChangeTime = 3;  // kept: the defaults do not touch it
  LoadSettings();
  EXPECT_EQ(settings.sceneChangeTime, 3);
  settings.sceneChangeTime = 0;
  EXPECT_EQ(extendedSettings.sceneCount, 1);
  EXPECT_EQ(extendedSettings.musicStartPosition, 47);
  EXPECT_STREQ(installDir, dir.Path().c_str());
  EXPECT_STREQ(link1, "https://example.org/saver");

  SaveSettings();
  std::vector<unsigned char> expected = {0, 0, 0, 0, 0x50, 0, 0, 0, 0, 1,
                                         0, 0, 0, 0, 0,    0, 1, 1, 0, 0};
  EXPECT_EQ(StoredSettings(), expected);
  // The save goes to the user file only, and the machine file gains no "settings" value.
  EXPECT_EQ(ReadTextFile(dir.File("machine.reg")).find("\"settings\""), std::string::npos);
}

TEST_F(SettingsTest, WrongSizedSettingsAreMissingAndReplacedOnSave) {
  for (int size : {19, 21}) {
    std::vector<int> bytes(size, 0);
    // Byte 4 holds the volume, as 0x50 = 80 in the default record shows. Reading 80 after the load
    // proves the record was ignored.
    bytes[4] = 33;  // a volume that must not be taken
    WriteUserFile("\"settings\"=" + Hex(bytes) + "\n\"settingsex\"=" + Hex({8, 1}) + "\n");
    LoadSettings();
    EXPECT_EQ(settings.volume, 80) << size;
    EXPECT_EQ(extendedSettings.sceneCount, 1) << size;
    SaveSettings();
    // The save replaces the bad record with the full 20 bytes.
    EXPECT_EQ(StoredSettings().size(), 20u) << size;
  }
}

TEST_F(SettingsTest, StoredRecordsAreReadAndTheMusicStartIsFixed) {
  WriteUserFile("\"settings\"=" + Hex({6, 0, 0, 0, 55, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0}) +
                "\n\"settingsex\"=" + Hex({8, 5, 1, 2, 3, 0, 1, 2, 3, 0}) + "\n");
  LoadSettings();
  EXPECT_EQ(settings.sceneChangeTime, 6);
  EXPECT_EQ(settings.volume, 55);
  EXPECT_EQ(settings.dayCycle, 1);
  EXPECT_EQ(settings.showTime, 0);
  EXPECT_EQ(settings.startScene, 7);
  EXPECT_EQ(settings.music, 0);
  EXPECT_EQ(settings.sounds, 1);
  EXPECT_EQ(extendedSettings.sceneCount, 8);
  // The record stores 5 here, but the music start is set to 47 regardless.
  EXPECT_EQ(extendedSettings.musicStartPosition, 47);
  EXPECT_EQ(extendedSettings.ambientKind[0], 1);
  // ambientKind begins at the extended record's third byte: index 2 holds 1, and index 8 holds 3.
  EXPECT_EQ(extendedSettings.ambientKind[6], 3);
}

TEST_F(SettingsTest, StringsAreAlwaysTerminatedAndOverlongOnesLeftEmpty) {
  std::string longName(300, 'n');
  // 255 characters stored without a terminating zero: exactly the query limit.
  std::vector<int> unterminated(255, 'm');
  // hex(1) is a string value given as bytes, here 255 of them with no terminating zero.
  WriteMachineFile("\"name\"=\"" + longName + "\"\n\"musicname\"=hex(1):" +
                   Hex(unterminated).substr(4) + "\n");
  // Filling with X first shows that the loader writes its own terminator rather than relying on
  // the buffer.
  memset(displayName, 'X', sizeof displayName);
  memset(musicName, 'X', sizeof musicName);
  LoadSettings();
  // A 300-character name is too long to take and is left empty, not cut.
  EXPECT_STREQ(displayName, "");
  EXPECT_EQ(std::string(musicName), std::string(255, 'm'));
}

TEST_F(SettingsTest, LinksWithoutLink1LeaveItEmpty) {
  WriteTextFile(dir.File("links.txt"), "link2=elsewhere\r\n");
  LoadSettings();
  EXPECT_STREQ(link1, "");
}

TEST_F(SettingsTest, MissingLinksFileStopsTheProgram) {
  std::remove(dir.File("links.txt").c_str());
  EXPECT_EXIT(LoadSettings(), ::testing::ExitedWithCode(1),
              "Loading Error: Can't load links.txt...\nProgram will now stop.");
}

}  // namespace
