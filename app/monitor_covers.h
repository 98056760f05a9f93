// Black windows over every monitor but the primary one, where the full-screen device does not
// reach, so the desktop there stays hidden while the saver runs. Input on them ends the run as it
// does on the saver window.
#pragma once
#include <windows.h>

constexpr char kCoverWindowClass[] = "D3D cover";
constexpr int kMaxMonitorCovers = 16;

extern HWND monitorCovers[kMaxMonitorCovers];
extern int monitorCoverCount;

// Registers the cover class and shows a topmost, cursorless black window on each other monitor.
void CoverOtherMonitors();
// Destroys the covers and unregisters their class.
void RemoveMonitorCovers();
