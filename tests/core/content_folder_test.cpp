/*
 * Tests where LoadSettings finds the content folder. It takes the registry's "dir" when that
 * folder holds both links.txt and a Data folder, and otherwise the folder of the saver's
 * executable. When neither serves, the exit message names each place searched. The fixture points
 * the executable path into a scratch folder and the registry at scratch files, and each test
 * writes those files before LoadSettings runs.
 */
#include "core/content_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/settings.h"
#include "core/file_cache.h"
#include "support/temp_files.h"

void Win32SetExecutablePath(const char* path);

namespace {

const char kKey[] = "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n";

// A complete content folder: Data with gameobjs.txt beside links.txt, whose link1 names where the
// content came from.
void WriteContent(const std::string& folder, const std::string& link) {
  std::filesystem::create_directories(folder + "/Data");
  WriteTextFile(folder + "/links.txt", "link1=" + link + "\r\n");
  WriteTextFile(folder + "/Data/gameobjs.txt", "[p/]\r\n");
}

// The saver "lives" in exe/ of a scratch folder; registered/ is what the registry may name.
class ContentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[4096];
    // Keeps the real executable path so TearDown can restore it after the test has moved it.
    realExecutable = std::string(path, GetModuleFileNameA(nullptr, path, sizeof path));
    std::filesystem::create_directories(exeFolder);
    std::filesystem::create_directories(registered);
    Win32SetExecutablePath((exeFolder + "/Vesperglen.scr").c_str());
    userEnv = std::make_unique<ScopedEnv>("VESPERGLEN_REGISTRY", dir.File("user.reg").c_str());
    machineEnv = std::make_unique<ScopedEnv>("VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str());
    // Builds the key path once the registry environment variables name the scratch files.
    BuildSettingsKeyPath();
  }
  void TearDown() override { Win32SetExecutablePath(realExecutable.c_str()); }
  void RegistryNames(const std::string& folder) {
    // An empty folder writes the key with no "dir" value at all.
    std::string dirValue = folder.empty() ? "" : "\"dir\"=\"" + folder + "\"\n";
    WriteTextFile(dir.File("machine.reg"), std::string("REGEDIT4\n\n") + kKey + dirValue);
  }

  TempDir dir;
  CurrentDirGuard keepCurrentDir;
  std::string exeFolder = dir.File("exe");
  std::string registered = dir.File("registered");
  std::string realExecutable;
  std::unique_ptr<ScopedEnv> userEnv, machineEnv;
};

TEST_F(ContentFolderTest, TheSaversOwnFolderServesWhenTheRegisteredOneLacksTheContent) {
  WriteContent(exeFolder, "beside");
  // No "dir", a "dir" without content and a "dir" that does not exist each fall back to the
  // executable's folder, with no note.
  for (std::string named : {std::string(), registered, dir.File("gone")}) {
    RegistryNames(named);
    LoadSettings();
    EXPECT_STREQ(installDir, exeFolder.c_str()) << named;
    EXPECT_STREQ(link1, "beside") << named;
    EXPECT_STREQ(contentSearchNote, "") << named;
  }
  // links.txt alone is not the content: a folder without Data is passed over.
  WriteTextFile(registered + "/links.txt", "link1=registered\r\n");
  RegistryNames(registered);
  LoadSettings();
  EXPECT_STREQ(link1, "beside");

  WriteContent(registered, "registered");
  LoadSettings();
  EXPECT_STREQ(installDir, registered.c_str());
  EXPECT_STREQ(link1, "registered");
}

TEST_F(ContentFolderTest, WithTheContentNowhereTheMessagesSayWhereItWasLookedFor) {
  RegistryNames(registered);
  EXPECT_EXIT(LoadSettings(), ::testing::ExitedWithCode(1),
              "Loading Error: Can't load links.txt...\nProgram will now stop.\n\n.*looked for in:\n" +
                  registered + " \\(the registry's \"dir\"\\)\n" + exeFolder + " \\(the saver's own folder\\)");

  // The design's flow goes on where the registry points: links.txt there, but no Data.
  WriteTextFile(registered + "/links.txt", "link1=registered\r\n");
  // links.txt alone is enough for LoadSettings to take the registered folder. Only the later data
  // load fails, and its message names the executable's folder.
  LoadSettings();
  EXPECT_STREQ(installDir, registered.c_str());
  EXPECT_EXIT(LoadDataFile("gameobjs.txt", nullptr, true), ::testing::ExitedWithCode(1),
              "Can't load gameobjs.txt...\nProgram will now stop.\n\n.*" + exeFolder);

  RegistryNames("");
  // The scratch root holds no links.txt, so this search fails as well.
  std::filesystem::current_path(dir.Path());  // where links.txt is looked for without a "dir"
  EXPECT_EXIT(LoadSettings(), ::testing::ExitedWithCode(1),
              "Can't load links.txt.*in " + exeFolder + " \\(the saver's own folder\\); the registry names no folder");
}

}  // namespace
