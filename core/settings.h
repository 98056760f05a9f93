// The settings store: two binary records and three strings in one registry key under
// HKEY_LOCAL_MACHINE, and the link read from "links.txt" in the installation folder.
#pragma once
#include <windows.h>
#include <cstdint>

#include "core/app_state.h"

// Registry value "settings": exactly 20 bytes, little-endian, the padding written as zero.
struct Settings {
  int32_t sceneChangeTime;  // 0..6, index into the scene-change time list
  int32_t volume;           // 0..100
  uint8_t dayCycle;  // 0 steady, 1 the 20-second cycle, kLightFollowsSun
  uint8_t showTime;
  uint8_t padding1[2];
  int32_t startScene;  // 0..7
  uint8_t music;
  uint8_t sounds;
  uint8_t padding2[2];
};
static_assert(sizeof(Settings) == 20, "the stored value is exactly 20 bytes");
// A dayCycle value that programs knowing only 0 and 1 still read as "light changes".
constexpr uint8_t kLightFollowsSun = 2;

// Registry value "settingsex": exactly 10 bytes, provided by the installation, never written.
struct ExtendedSettings {
  uint8_t sceneCount;          // 1..8
  uint8_t musicStartPosition;  // always replaced by kMusicStartPosition after loading
  uint8_t ambientKind[8];      // per scene: 0 none, 1 birds, 2 brook, 3 waterfall
};
static_assert(sizeof(ExtendedSettings) == 10, "the stored value is exactly 10 bytes");

extern const char kProductTitle[];
extern const char kSettingsKeyPrefix[];
// The order at which module music starts, fixed by the build whatever "settingsex" holds.
constexpr uint8_t kMusicStartPosition = 47;

extern Settings settings;
extern ExtendedSettings extendedSettings;
extern char musicName[kNameSize];
extern char displayName[kNameSize];
extern char installDir[kNameSize];
extern char link1[kNameSize];
// The view in force: the stored "fit" ("fit", "fill", "wide", or empty) unless the command line
// gives one (--fit, --fill, --wide) for this run.
extern char fitName[kNameSize];

// settingsKeyPath = kSettingsKeyPrefix + kProductTitle.
void BuildSettingsKeyPath();
// Reads a REG_BINARY value of exactly *size bytes into destination. On a missing value or one
// of another size, *size becomes 0 and destination is untouched.
void ReadBinarySetting(const char* keyPath, const char* valueName, void* destination,
                       DWORD* size);
// Creates the key when needed and stores the bytes as REG_BINARY; false when they were not stored.
bool WriteBinarySetting(const char* keyPath, const char* valueName, const void* data, DWORD size);
// A registry value as a number: a dword, or a string of decimal digits as a hand-written file may
// hold; -1 otherwise, also without a key.
int ReadNumberSetting(HKEY key, const char* valueName);
// The record a store without one stands for; sceneChangeTime keeps what it had.
void DefaultSettings(Settings* record);
// Reads both records (defaults when missing), the strings and "maxfps", applies the run's
// overrides (hints.h), hands the view and the frame cap to the platform as hints, enters
// installDir and reads link1 from "links.txt" (fatal when that file is missing).
void LoadSettings();
// Reads a string value of the key into a kNameSize buffer; empty when missing or too long.
void ReadTextSetting(const char* valueName, char* destination);
// Writes "settings" only, with the stored values where the run overrides one; false when it
// could not be stored.
bool SaveSettings();
