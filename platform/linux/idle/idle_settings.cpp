// The watcher's settings, stored beside the saver's own on its registry key (the user's settings
// file on Linux): times in seconds, as --timeout takes them.
#include <windows.h>

#include <algorithm>

#include "core/app_state.h"
#include "core/settings.h"
#include "platform/linux/idle/idle_internal.h"

namespace {

// A day: longer is as good as never, and stays within the compositors' 32-bit milliseconds.
constexpr int kMaxSeconds = 86400;

void ReadLockCommand(HKEY key, IdleSettings* settings) {
  DWORD type = REG_NONE;
  DWORD size = sizeof settings->lockCommand - 1;
  BYTE* text = reinterpret_cast<BYTE*>(settings->lockCommand);
  const LSTATUS status = RegQueryValueExA(key, "lockcommand", nullptr, &type, text, &size);
  // A command cut short would run something else.
  const bool whole = status == ERROR_SUCCESS && type == REG_SZ && size < sizeof settings->lockCommand;
  settings->lockCommand[whole ? size : 0] = '\0';
}

}  // namespace

IdleSettings ReadIdleSettings(int timeoutOption) {
  IdleSettings settings = {kDefaultIdleSeconds, 0, "", true};
  BuildSettingsKeyPath();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    const int timeout = ReadNumberSetting(key, "idletimeout");
    if (timeout > 0) settings.timeoutSeconds = std::min(timeout, kMaxSeconds);
    settings.lockSeconds = std::clamp(ReadNumberSetting(key, "locktimeout"), 0, kMaxSeconds);
    settings.atLogin = ReadNumberSetting(key, "idleatlogin") != 0;
    ReadLockCommand(key, &settings);
    RegCloseKey(key);
  }
  if (timeoutOption > 0) settings.timeoutSeconds = std::min(timeoutOption, kMaxSeconds);
  return settings;
}
