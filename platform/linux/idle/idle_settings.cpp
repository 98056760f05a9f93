// The watcher's settings, as the system hands them down in hints (hints.h).
#include <cstdio>

#include "hints.h"
#include "platform/linux/idle/idle_internal.h"

IdleSettings IdleSettingsFromHints() {
  IdleSettings settings;
  settings.timeoutSeconds = int(HintNumber(kHintIdleTimeout, kDefaultIdleSeconds));
  settings.lockSeconds = int(HintNumber(kHintLockTimeout, 0));
  const char* command = HintText(kHintLockCommand);
  std::snprintf(settings.lockCommand, sizeof settings.lockCommand, "%s", command != nullptr ? command : "");
  settings.atLogin = HintText(kHintIdleAtLogin) == nullptr || HintFlag(kHintIdleAtLogin);
  return settings;
}
