// Start-up cost of a large settings file: the saver's registry work at start (LoadSettings) and at
// its end (SaveSettings) over a user registry file of many keys, as other programs sharing it may
// leave. Prints figures, judges nothing.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"

namespace {

// Binary mode keeps the "\n" and "\r\n" line ends as written. The temporary stream closes at the
// end of the statement, so the file is complete before anything reads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Builds a REGEDIT4 text of keyCount keys with two values each, all under another program's path.
// The saver's settings key comes last, after all of them.
std::string RegistryOfKeys(int keyCount) {
  std::string text = "REGEDIT4\n";
  // One key's three lines come to about 121 characters for a five-digit index, within 160.
  // snprintf would cut a longer text short rather than overrun.
  char key[160];
  for (int i = 0; i < keyCount; i++) {
    std::snprintf(key, sizeof key,
                  "\n[HKEY_CURRENT_USER\\Software\\Other Vendor\\Other Program\\Key%05d]\n"
                  "\"Count\"=dword:%08x\n\"Text\"=\"some text of key %d\"\n",
                  i, unsigned(i), i);
    text += key;
  }
  return text + "\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"
                "\"settings\"=hex:00,00,00,00,50,00,00,00,00,01,00,00,00,00,00,00,01,01,00,00\n";
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "vesperglen-registry-bench").string();
  std::filesystem::create_directories(folder);
  std::string start = std::filesystem::current_path().string();
  WriteFile(folder + "/links.txt", "link1=https://example.org/\r\n");
  WriteFile(folder + "/machine.reg",
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"
            "\"dir\"=\"" + folder + "\"\n");
  // The machine registry file stays the same for every round; only the user file changes, at the
  // setenv below.
  setenv("VESPERGLEN_MACHINE_REGISTRY", (folder + "/machine.reg").c_str(), 1);
  BuildSettingsKeyPath();
  for (int keyCount : {1000, 4000, 16000}) {
    std::string user = folder + "/user" + std::to_string(keyCount) + ".reg";
    WriteFile(user, RegistryOfKeys(keyCount));
    setenv("VESPERGLEN_REGISTRY", user.c_str(), 1);
    // Each round starts from the same working directory, whatever the round before left.
    std::filesystem::current_path(start);
    auto began = std::chrono::steady_clock::now();
    LoadSettings();
    // Load and save are timed apart, and the save runs on the state the load just read.
    double load = Milliseconds(began);
    began = std::chrono::steady_clock::now();
    SaveSettings();
    double save = Milliseconds(began);
    // file_size is read after SaveSettings, so it is the size of the file as the save left it.
    std::printf("registry: %5d keys (%7zu bytes): LoadSettings %9.1f ms, SaveSettings %9.1f ms\n", keyCount,
                size_t(std::filesystem::file_size(user)), load, save);
  }
  std::filesystem::current_path(start);
  // Removes the folder with both registry files and links.txt.
  std::filesystem::remove_all(folder);
  return 0;
}
