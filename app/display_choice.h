// Which display mode the full-screen run draws on. The desktop's own mode by default, on every
// monitor at its own size; the 800 x 600 mode the scenes were first composed for when the content
// has no wide pictures, or when the registry value "displaymode" is "800x600" (the settings
// dialog's check box).
#pragma once

constexpr char kDisplayModeValue[] = "displaymode";
constexpr char kSwitchedModeName[] = "800x600";
constexpr char kDesktopModeName[] = "desktop";

// Whether the stored "displaymode" asks for the switch.
bool StoredModeSwitch();
// Stores the choice; false when it could not be stored.
bool StoreModeSwitch(bool on);
// The switch is made where asked for, and always for content without wide pictures.
bool WantsModeSwitch(bool asked, bool wideContent);
// Sets the device's switchDisplayMode for this run from the store and the content.
void ChooseDisplayMode();
