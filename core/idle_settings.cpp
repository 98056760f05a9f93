#include "core/idle_settings.h"

#include <windows.h>

#include <algorithm>

#include "core/app_state.h"
#include "core/settings.h"
#include "hints.h"

namespace {

// A day: longer is as good as never, and stays within the compositors' 32-bit milliseconds.
constexpr int kMaxIdleSeconds = 86400;

// Only a whole string: a command cut short would run something else. Unset without one.
void HandLockCommandDown(HKEY key) {
  char command[kNameSize];
  DWORD type = REG_NONE;
  DWORD size = sizeof command - 1;
  const bool read = key != nullptr &&
      RegQueryValueExA(key, "lockcommand", nullptr, &type, reinterpret_cast<BYTE*>(command), &size) == ERROR_SUCCESS;
  const bool whole = read && type == REG_SZ && size < sizeof command;
  command[whole ? size : 0] = '\0';
  SetHint(kHintLockCommand, command[0] != '\0' ? command : nullptr);
}

}  // namespace

void HandIdleSettingsDown() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  // Without the key every value reads as -1: the defaults.
  int timeout = ReadNumberSetting(key, "idletimeout");
  const long long given = HintNumber(kHintTimeout, -1);
  if (given > 0) timeout = int(given);
  // 0 would show the saver at once.
  SetHintNumber(kHintIdleTimeout, timeout > 0 ? std::min(timeout, kMaxIdleSeconds) : kDefaultIdleSeconds);
  SetHintNumber(kHintLockTimeout, std::clamp(ReadNumberSetting(key, "locktimeout"), 0, kMaxIdleSeconds));
  SetHint(kHintIdleAtLogin, ReadNumberSetting(key, "idleatlogin") != 0 ? "1" : "0");
  HandLockCommandDown(key);
  if (key != nullptr) RegCloseKey(key);
}
