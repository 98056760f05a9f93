// Resource ids shared by the resource script, the settings dialog and the Linux dialog builder.
#pragma once

// String 1 is the name Windows' Screen Saver Settings list shows for a .scr.
#define IDS_SAVER_NAME 1
#define IDD_SETTINGS 107
#define IDI_VESPERGLEN 109

#define IDC_LINK 1005
#define IDC_SCENE_TIME 1012
#define IDC_VOLUME 1014
#define IDC_DAY_CYCLE 1002
#define IDC_SHOW_TIME 1003
#define IDC_MUSIC 1004
#define IDC_SOUNDS 1015
#define IDC_START_SCENE 1016
// Beside IDC_DAY_CYCLE, in the free column under OK and Cancel: the changing light follows the sun.
#define IDC_SUN_LIGHT 1017
// In the same column: switch the display to 800 x 600 rather than draw on the desktop's own mode.
#define IDC_SWITCH_MODE 1018

// The version the version resource states, as numbers and as text.
#define VESPERGLEN_VERSION 1, 0, 0, 0
#define VESPERGLEN_VERSION_TEXT "1.0.0.0"

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
