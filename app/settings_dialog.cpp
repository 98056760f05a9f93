/*
 * Runs the Configure-mode settings dialog. WM_INITDIALOG fills the combo boxes, check boxes,
 * volume trackbar and link control from settings and the stored mode choice; OK writes the
 * controls back and saves, leaving the dialog open when saving fails; Cancel closes it with
 * nothing written. Every helper reads the global settingsDialog, which only WM_INITDIALOG sets, so
 * none of them may run before it.
 */
#include "app/settings_dialog.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "app/display_choice.h"
#include "app/hyperlink.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "resources/resource.h"

HWND settingsDialog;

namespace {

const char* const kSceneChangeTimes[] = {"30 sec", "1 min",  "2 min",   "3 min",
                                         "5 min",  "10 min", "eternity"};
const char* const kSceneNames[] = {"first scene", "second scene", "third scene",
                                   "fourth scene", "fifth scene", "sixth scene",
                                   "seventh scene", "eighth scene"};
// At most eight start scenes are offered, however many extendedSettings.sceneCount reports.
const int kSceneNameCount = 8;

void AddComboItems(int id, const char* const* items, int count, int selection) {
  for (int i = 0; i < count; i++)
    SendDlgItemMessageA(settingsDialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
  // An index outside the added items leaves the box with nothing selected.
  SendDlgItemMessageA(settingsDialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// link1 names an address, a full path, or a file of the installation folder (the saver's own
// documentation page, wherever the saver was installed).
void LinkAddress(char* address, int size) {
  // Relative means no colon and no leading slash: a link1 of name.htm becomes installDir\name.htm,
  // while a full path or an address is copied as it is.
  bool relativeFile = std::strchr(link1, ':') == nullptr && link1[0] != '\\' && link1[0] != '/';
  // An empty link1 stays empty instead of becoming the bare folder.
  if (relativeFile && link1[0] != 0) {
    std::snprintf(address, size, "%s\\%s", installDir, link1);
  } else {
    std::snprintf(address, size, "%s", link1);
  }
}

void SetUpLink() {
  HWND link = GetDlgItem(settingsDialog, IDC_LINK);
  SetWindowTextA(link, link1);
  // Room for the folder and the name whole; the control keeps what fits its field.
  char address[2 * kNameSize + 1];
  LinkAddress(address, sizeof address);
  SendMessageA(link, HLM_SETADDRESS, reinterpret_cast<WPARAM>(address), 0);
  // The current directory moves to installDir so ad1.bmp is found there; it stays moved
  // afterwards. A load that fails sends a null picture, and the control then shows its text.
  SetCurrentDirectoryA(installDir);
  HANDLE picture = LoadImageA(nullptr, "ad1.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  SendMessageA(link, HLM_SETPICTURE, reinterpret_cast<WPARAM>(picture), 0);
}

void SetCaption() {
  char caption[kNameSize + 16];
  // displayName wins whenever it is not empty.
  const char* name = displayName[0] ? displayName : programName;
  std::snprintf(caption, sizeof(caption), "%s properties", name);
  SetWindowTextA(settingsDialog, caption);
}

void Check(int id, uint8_t value) {
  CheckDlgButton(settingsDialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

uint8_t IsChecked(int id) { return IsDlgButtonChecked(settingsDialog, id) == BST_CHECKED ? 1 : 0; }

int32_t Selection(int id) {
  return static_cast<int32_t>(SendDlgItemMessageA(settingsDialog, id, CB_GETCURSEL, 0, 0));
}

// The sun is a way of changing the light, so it is offered while the light changes.
void EnableSunChoice() {
  // IsChecked gives 0 or 1, which serves as the BOOL enable flag.
  EnableWindow(GetDlgItem(settingsDialog, IDC_SUN_LIGHT), IsChecked(IDC_DAY_CYCLE));
}

void InitDialog(HWND dialog) {
  settingsDialog = dialog;
  SetUpLink();
  SetCaption();
  AddComboItems(IDC_SCENE_TIME, kSceneChangeTimes, 7, settings.sceneChangeTime);
  int sceneCount = extendedSettings.sceneCount;
  AddComboItems(IDC_START_SCENE, kSceneNames, sceneCount < kSceneNameCount ? sceneCount : kSceneNameCount,
                settings.startScene);
  Check(IDC_DAY_CYCLE, settings.dayCycle);
  // The day-cycle box is checked for any nonzero dayCycle, the sun box only for kLightFollowsSun.
  Check(IDC_SUN_LIGHT, settings.dayCycle == kLightFollowsSun);
  EnableSunChoice();
  Check(IDC_SHOW_TIME, settings.showTime);
  Check(IDC_MUSIC, settings.music);
  Check(IDC_SOUNDS, settings.sounds);
  Check(IDC_SWITCH_MODE, StoredModeSwitch());
  // TRUE redraws the trackbar at its new position.
  SendDlgItemMessageA(dialog, IDC_VOLUME, TBM_SETPOS, TRUE, settings.volume);
}

// false when the settings could not be saved.
bool StoreControls() {
  // With nothing selected CB_GETCURSEL gives CB_ERR, -1, which is stored as it is.
  settings.sceneChangeTime = Selection(IDC_SCENE_TIME);
  settings.startScene = Selection(IDC_START_SCENE);
  settings.volume = static_cast<int32_t>(SendDlgItemMessageA(settingsDialog, IDC_VOLUME, TBM_GETPOS, 0, 0));
  // Both boxes checked give kLightFollowsSun and the day-cycle box alone gives 1; with the day
  // cycle unchecked the result is 0 whatever the sun box shows.
  settings.dayCycle = IsChecked(IDC_DAY_CYCLE) && IsChecked(IDC_SUN_LIGHT) ? kLightFollowsSun
                                                                         : IsChecked(IDC_DAY_CYCLE);
  settings.showTime = IsChecked(IDC_SHOW_TIME);
  settings.music = IsChecked(IDC_MUSIC);
  settings.sounds = IsChecked(IDC_SOUNDS);
  // Stored only when changed, so a store that never had the value keeps none.
  bool modeSwitch = IsChecked(IDC_SWITCH_MODE);
  // A failed mode store returns before SaveSettings, so the other values changed above stay in
  // memory unsaved.
  if (modeSwitch != StoredModeSwitch() && !StoreModeSwitch(modeSwitch)) return false;
  return SaveSettings();
}

// The dialog stays open, so the user may try again or cancel.
void SaySettingsNotSaved() {
  char text[kNameSize + 64];
  // The message names the full key that could not be written.
  std::snprintf(text, sizeof text, "Can't save settings to HKEY_LOCAL_MACHINE\\%s", settingsKeyPath);
  MessageBoxA(settingsDialog, text, kProductTitle, MB_OK | MB_ICONERROR);
}

}  // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (StoreControls()) {
          EndDialog(settingsDialog, 0);
        } else {
          SaySettingsNotSaved();
        }
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(settingsDialog, 0);
      } else if (LOWORD(wParam) == IDC_DAY_CYCLE) {
        EnableSunChoice();
      }
      return TRUE;
    default:
      // FALSE leaves every other message to the dialog manager.
      return FALSE;
  }
}
