#include "core/settings.h"

#include <cstdio>
#include <cstring>

#include "core/content_folder.h"
#include "core/file_cache.h"
#include "core/key_value.h"
#include "hints.h"

const char kProductTitle[] = "Vesperglen";
const char kSettingsKeyPrefix[] = "software\\quarvix\\screensavers\\";

Settings settings;
ExtendedSettings extendedSettings;
char musicName[kNameSize];
char fitName[kNameSize];
char displayName[kNameSize];
char installDir[kNameSize];
char link1[kNameSize];

void DefaultSettings(Settings* record) {
  // sceneChangeTime keeps what it had.
  record->volume = 80;
  record->dayCycle = 0;
  record->showTime = 1;
  record->music = 1;
  record->sounds = 1;
  record->startScene = 0;
}

namespace {

// The record as stored (or the defaults standing for it), before the run's overrides: a save
// keeps these values where an override stands.
Settings storedSettings;
// The registry value "maxfps"; -1 when there is none.
int storedMaxFps = -1;

void DefaultExtendedSettings() {
  extendedSettings.sceneCount = 1;
  extendedSettings.musicStartPosition = 0;
  std::memset(extendedSettings.ambientKind, 0, sizeof extendedSettings.ambientKind);
}

// Reads at most 255 bytes and always terminates, also when the stored string has no zero of
// its own; a value too long for the buffer leaves it empty rather than cut.
void ReadStringSetting(HKEY key, const char* valueName, char* destination) {
  DWORD size = kNameSize - 1;
  DWORD type = REG_NONE;
  destination[0] = '\0';
  if (key == nullptr) return;
  LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type,
                                    reinterpret_cast<BYTE*>(destination), &size);
  destination[status == ERROR_SUCCESS && size < kNameSize ? size : 0] = '\0';
}

HKEY OpenSettingsKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    key = nullptr;
  }
  return key;
}

void ReadStringSettings() {
  HKEY key = OpenSettingsKey();
  ReadStringSetting(key, "musicname", musicName);
  ReadStringSetting(key, "name", displayName);
  ReadStringSetting(key, "dir", installDir);
  ReadStringSetting(key, "fit", fitName);
  storedMaxFps = ReadNumberSetting(key, "maxfps");
  if (key != nullptr) RegCloseKey(key);
}

// The command line's settings for this run (hints.h), over the stored ones.
void ApplyRunOverrides() {
  settings.sceneChangeTime = int32_t(HintNumber(kHintSceneTime, settings.sceneChangeTime));
  settings.showTime = uint8_t(HintNumber(kHintClock, settings.showTime));
  settings.music = uint8_t(HintNumber(kHintMusic, settings.music));
  settings.sounds = uint8_t(HintNumber(kHintSounds, settings.sounds));
  // --light's choices off, cycle and sun are the stored values 0, 1 and kLightFollowsSun.
  static_assert(kLightFollowsSun == 2, "sun is the third choice of --light");
  settings.dayCycle = uint8_t(HintChoice(kHintLight, settings.dayCycle));
  if (const char* view = HintText(kHintViewGiven)) std::snprintf(fitName, sizeof fitName, "%s", view);
}

// What the platform takes from the settings: the frame cap in force.
void HandDownToPlatform() {
  long long cap = HintNumber(kHintMaxFps, -1);
  if (cap < 0) cap = storedMaxFps > 0 ? storedMaxFps : 0;
  SetHintNumber(kHintFrameCap, cap);
}

void ReadLinks() {
  int size = 0;
  unsigned char* links = LoadDataFile("links.txt", &size, true);
  GetTextValue(link1, sizeof link1, reinterpret_cast<const char*>(links), size, "link1=");
  ReleaseFile(links);
}

}  // namespace

int ReadNumberSetting(HKEY key, const char* valueName) {
  BYTE value[64] = {};
  DWORD type = 0, size = sizeof value;
  if (key == nullptr || RegQueryValueExA(key, valueName, nullptr, &type, value, &size) != ERROR_SUCCESS) return -1;
  if (type == REG_DWORD && size == 4) {
    const DWORD n = DWORD(value[0]) | DWORD(value[1]) << 8 | DWORD(value[2]) << 16 | DWORD(value[3]) << 24;
    return n <= 1000000 ? int(n) : -1;
  }
  while (size > 0 && value[size - 1] == '\0') size--;
  if (size == 0 || size > 6) return -1;
  int number = 0;
  for (DWORD i = 0; i < size; i++) {
    if (value[i] < '0' || value[i] > '9') return -1;
    number = number * 10 + (value[i] - '0');
  }
  return number;
}

void BuildSettingsKeyPath() {
  std::snprintf(settingsKeyPath, sizeof settingsKeyPath, "%s%s", kSettingsKeyPrefix,
                kProductTitle);
}

void ReadBinarySetting(const char* keyPath, const char* valueName, void* destination,
                       DWORD* size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    *size = 0;
    return;
  }
  DWORD expected = *size;
  DWORD found = 0;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &found) != ERROR_SUCCESS ||
      found != expected ||
      RegQueryValueExA(key, valueName, nullptr, nullptr, static_cast<BYTE*>(destination),
                       &found) != ERROR_SUCCESS) {
    *size = 0;
  }
  RegCloseKey(key);
}

bool WriteBinarySetting(const char* keyPath, const char* valueName, const void* data,
                        DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored =
      RegSetValueExA(key, valueName, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  // Closing may flush the key; a failure there is a failure to store.
  return RegCloseKey(key) == ERROR_SUCCESS && stored;
}

void LoadSettings() {
  DWORD size = sizeof settings;
  ReadBinarySetting(settingsKeyPath, "settings", &settings, &size);
  if (size == 0) DefaultSettings(&settings);
  storedSettings = settings;
  // The sound system takes its volumes from settings.volume when it starts.
  size = sizeof extendedSettings;
  ReadBinarySetting(settingsKeyPath, "settingsex", &extendedSettings, &size);
  if (size == 0) DefaultExtendedSettings();
  extendedSettings.musicStartPosition = kMusicStartPosition;
  ReadStringSettings();
  ApplyRunOverrides();
  HandDownToPlatform();
  ChooseInstallDir();
  SetCurrentDirectoryA(installDir);
  ReadLinks();
}

void ReadTextSetting(const char* valueName, char* destination) {
  HKEY key = OpenSettingsKey();
  ReadStringSetting(key, valueName, destination);
  if (key != nullptr) RegCloseKey(key);
}

bool SaveSettings() {
  // The padding is stored as zero whatever a caller left in it.
  Settings stored = settings;
  if (HintText(kHintSceneTime) != nullptr) stored.sceneChangeTime = storedSettings.sceneChangeTime;
  if (HintText(kHintClock) != nullptr) stored.showTime = storedSettings.showTime;
  if (HintText(kHintMusic) != nullptr) stored.music = storedSettings.music;
  if (HintText(kHintSounds) != nullptr) stored.sounds = storedSettings.sounds;
  if (HintText(kHintLight) != nullptr) stored.dayCycle = storedSettings.dayCycle;
  std::memset(stored.padding1, 0, sizeof stored.padding1);
  std::memset(stored.padding2, 0, sizeof stored.padding2);
  return WriteBinarySetting(settingsKeyPath, "settings", &stored, sizeof stored);
}
