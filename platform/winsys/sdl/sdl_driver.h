// Platform-internal, between the SDL driver's files.
#pragma once
#include <cstdint>

#include "platform/win32/win32_internal.h"

struct SDL_Renderer;
struct SDL_Texture;

// What the SDL driver keeps of a top-level window it shows.
struct SdlWindowData {
  Win32Window* owner;  // null: a free slot
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  int textureWidth, textureHeight;
  int framesOnSurface;  // frames go to the SDL window surface: their fit size (w * 65536 + h), else 0
};

// The SDL driver's record of `window`; null for a window it does not show.
SdlWindowData* SdlDataOf(const Win32Window* window);
// The SDL window of `window`, or null.
SDL_Window* SdlWindowOf(const Win32Window* window);

// Moves pending SDL events into the queue as messages.
void WinsysSdlPumpEvents();
// The top-level window of an SDL window id, or null.
Win32Window* WinsysWindowFromSdlId(uint32_t sdlWindowId);
// Maps a point in SDL window coordinates to the top-level surface (undoes scaling to fit).
POINT WinsysSurfacePointFromSdl(Win32Window* topLevel, int x, int y);
