/*
 * Decides whether the full-screen run switches to the 800 x 600 display mode, reading and writing
 * the choice as a string value under settingsKeyPath in HKEY_LOCAL_MACHINE. ChooseDisplayMode
 * joins the stored choice with what the scene offers and sets switchDisplayMode, so it has to run
 * before the device is created.
 */
#include "app/display_choice.h"

#include <windows.h>
#include <cstring>

#include "core/settings.h"
#include "render/device.h"
#include "scene/scene_schedule.h"

bool StoredModeSwitch() {
  char value[kNameSize];
  ReadTextSetting(kDisplayModeValue, value);
  // Any value other than exactly kSwitchedModeName, "desktop" included, reads as no switch.
  return std::strcmp(value, kSwitchedModeName) == 0;
}

bool StoreModeSwitch(bool on) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, settingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const char* name = on ? kSwitchedModeName : kDesktopModeName;
  bool stored = RegSetValueExA(key, kDisplayModeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                               DWORD(std::strlen(name) + 1)) == ERROR_SUCCESS;
  // The key is closed even after a failed write; false if either the write or the close failed.
  return RegCloseKey(key) == ERROR_SUCCESS && stored;
}

// Example: asked false and wide content give false, the desktop mode; without wide content the
// answer is true whatever was asked.
bool WantsModeSwitch(bool asked, bool wideContent) { return asked || !wideContent; }

void ChooseDisplayMode() { switchDisplayMode = WantsModeSwitch(StoredModeSwitch(), SceneOffersWideView()); }
