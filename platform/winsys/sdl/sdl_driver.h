// Platform-internal, between the SDL driver's files.
#pragma once
#include <cstdint>

#include "platform/win32/win32_internal.h"

// Moves pending SDL events into the queue as messages.
void WinsysSdlPumpEvents();
// The top-level window of an SDL window id, or null.
Win32Window* Win32WindowFromSdlId(uint32_t sdlWindowId);
// Maps a point in SDL window coordinates to the top-level surface (undoes scaling to fit).
POINT Win32SurfacePointFromSdl(Win32Window* topLevel, int x, int y);
