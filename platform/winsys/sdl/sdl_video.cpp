// The SDL driver: SDL video, SDL windows for top-level windows, showing surfaces and presented
// frames scaled to fit, the pointer, the cursor and the screen's size.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/winsys/frame_pacing.h"
#include "platform/winsys/sdl/sdl_driver.h"
#include "platform/winsys/winsys.h"
#include "platform/winsys/frame_pixels.h"

namespace {

SdlWindowData sdlWindows[kMaxWindows];

enum class VideoState { Unknown, Headless, Ready };
VideoState videoState = VideoState::Unknown;

bool DisplayNamed() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && std::strcmp(driver, "dummy") == 0) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Frames go to the window's own surface (SDL's X11 framebuffer, shared memory) unless a GPU can
// scale and show them: a renderer over a software OpenGL costs more than the copy it replaces.
bool FramesUseRenderer() {
  static int choice = -1;
  if (choice >= 0) return choice == 1;
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  bool gpu = access("/dev/dri/renderD128", R_OK | W_OK) == 0 && (software == nullptr || software[0] == '\0');
  choice = (driver != nullptr && driver[0] != '\0') || gpu ? 1 : 0;
  return choice == 1;
}

bool EnsureRenderer(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  if (data->renderer != nullptr) return true;
  data->renderer = SDL_CreateRenderer(data->window, -1, 0);
  if (data->renderer == nullptr) {
    data->renderer = SDL_CreateRenderer(data->window, -1, SDL_RENDERER_SOFTWARE);
  }
  return data->renderer != nullptr;
}

bool EnsureTexture(Win32Window* window, int width, int height) {
  SdlWindowData* data = SdlDataOf(window);
  if (data->texture != nullptr && data->textureWidth == width && data->textureHeight == height) return true;
  if (data->texture != nullptr) SDL_DestroyTexture(data->texture);
  data->texture = SDL_CreateTexture(data->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      width, height);
  data->textureWidth = data->texture != nullptr ? width : 0;
  data->textureHeight = data->texture != nullptr ? height : 0;
  return data->texture != nullptr;
}

void RenderTexture(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(data->renderer, &outputWidth, &outputHeight);
  WinsysRect fit = WinsysFitInside(outputWidth, outputHeight, data->textureWidth, data->textureHeight);
  SDL_Rect destination = {fit.x, fit.y, fit.width, fit.height};
  SDL_SetRenderDrawColor(data->renderer, 0, 0, 0, 255);
  SDL_RenderClear(data->renderer);
  SDL_RenderCopy(data->renderer, data->texture, nullptr, &destination);
  SDL_RenderPresent(data->renderer);
}

// SDL lets a window have a renderer or a surface, not both: the full-screen window keeps to the
// one chosen for its frames.
bool UsesWindowSurface(const Win32Window* window) {
  return Win32IsFullScreenWindow(window) && !FramesUseRenderer() && SdlDataOf(window)->renderer == nullptr;
}

// Copies a frame into the window's own surface, centred with black bars; scaled only when the
// frame does not already have its fit rectangle's size.
bool ShowFrameOnWindowSurface(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes) {
  SdlWindowData* data = SdlDataOf(window);
  SDL_Surface* surface = SDL_GetWindowSurface(data->window);
  if (surface == nullptr || SDL_LockSurface(surface) != 0) return false;
  WinsysRect fit = WinsysFitInside(surface->w, surface->h, width, height);
  if (data->framesOnSurface != fit.width * 65536 + fit.height) {
    // New size: the bars are drawn once, then only the picture is copied.
    for (int y = 0; y < surface->h; ++y) std::memset(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, 0,
                                                     size_t(surface->w) * surface->format->BytesPerPixel);
    data->framesOnSurface = fit.width * 65536 + fit.height;
  }
  PixelLayout layout;
  const SDL_PixelFormat* f = surface->format;
  bool known = (f->BytesPerPixel == 2 || f->BytesPerPixel == 4) &&
               PixelLayoutFromMasks(f->Rmask, f->Gmask, f->Bmask, &layout);
  if (known) {
    PixelImage in{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels)), width, height, pitchBytes, 4};
    PixelImage out{static_cast<uint8_t*>(surface->pixels) + fit.y * surface->pitch + fit.x * f->BytesPerPixel,
                   fit.width, fit.height, surface->pitch, f->BytesPerPixel};
    ConvertScaled(in, out, layout);
  }
  SDL_UnlockSurface(surface);
  if (!known) return false;
  SDL_Rect changed = {fit.x, fit.y, fit.width, fit.height};
  SDL_UpdateWindowSurfaceRects(data->window, &changed, 1);
  return true;
}

void ShowPixels(Win32Window* window, const uint32_t* pixels, int width, int height, int pitchBytes) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr || pixels == nullptr || width <= 0 || height <= 0) return;
  if (UsesWindowSurface(window) && ShowFrameOnWindowSurface(window, pixels, width, height, pitchBytes)) return;
  if (!EnsureRenderer(window) || !EnsureTexture(window, width, height)) return;
  SDL_UpdateTexture(data->texture, nullptr, pixels, pitchBytes);
  RenderTexture(window);
}

void SetVsync(Win32Window* window, bool on) {
  static int current = -1;
  if (current == int(on)) return;
  current = int(on);
  SDL_RenderSetVSync(SdlDataOf(window)->renderer, on ? 1 : 0);
}

SDL_Window* CreateFullScreenWindow(Win32Window* window) {
  SDL_DisplayMode mode = {};
  SDL_GetDesktopDisplayMode(0, &mode);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
  return SDL_CreateWindow(window->text, 0, 0, mode.w, mode.h, flags);
}

SDL_Window* CreatePlainWindow(Win32Window* window) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if ((window->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if ((window->exStyle & WS_EX_TOPMOST) != 0) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if ((window->style & WS_POPUP) != 0 && (window->style & WS_CAPTION) == 0) flags |= SDL_WINDOW_POPUP_MENU;
  int width = window->rect.right - window->rect.left, height = window->rect.bottom - window->rect.top;
  return SDL_CreateWindow(window->text, window->rect.left, window->rect.top, width > 0 ? width : 1,
                          height > 0 ? height : 1, flags);
}

bool SdlCreate(Win32Window* window) {
  if (!WinsysSdlReady()) return false;
  SdlWindowData* slot = nullptr;
  for (SdlWindowData& data : sdlWindows) {
    if (data.owner == nullptr && slot == nullptr) slot = &data;
  }
  if (slot == nullptr) return false;
  SDL_Window* created = Win32IsFullScreenWindow(window) ? CreateFullScreenWindow(window) : CreatePlainWindow(window);
  if (created == nullptr) return false;
  *slot = SdlWindowData{window, created, nullptr, nullptr, 0, 0, 0};
  window->driverData = slot;
  return true;
}

void SdlSetTopmost(Win32Window* window, bool topmost) {
  SdlWindowData* data = SdlDataOf(window);
  if (data != nullptr) SDL_SetWindowAlwaysOnTop(data->window, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlDestroy(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr) return;
  if (data->texture != nullptr) SDL_DestroyTexture(data->texture);
  if (data->renderer != nullptr) SDL_DestroyRenderer(data->renderer);
  if (data->window != nullptr) SDL_DestroyWindow(data->window);
  *data = SdlWindowData{};
  window->driverData = nullptr;
}

void SdlShow(Win32Window* window, bool show) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr) return;
  if (!show) {
    SDL_HideWindow(data->window);
    return;
  }
  // Whether the window covers the screen was settled when it was made; losing topmost status
  // later (after a device reset) does not shrink it to its rectangle.
  if ((SDL_GetWindowFlags(data->window) & SDL_WINDOW_FULLSCREEN) == 0) {
    int width = window->rect.right - window->rect.left, height = window->rect.bottom - window->rect.top;
    SDL_SetWindowSize(data->window, width > 0 ? width : 1, height > 0 ? height : 1);
    SDL_SetWindowPosition(data->window, window->rect.left, window->rect.top);
  }
  SDL_ShowWindow(data->window);
  SDL_RaiseWindow(data->window);
  window->surfaceDirty = true;
}

void SdlSetTitle(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  if (data != nullptr) SDL_SetWindowTitle(data->window, window->text);
}

void SdlRaise(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  if (data != nullptr) SDL_RaiseWindow(data->window);
}

void SdlPresentSurface(Win32Window* topLevel) {
  SdlWindowData* data = SdlDataOf(topLevel);
  if (topLevel->showsFrames) {
    // The last presented frame stands until the next one; GDI drawing does not cover it.
    if (data == nullptr) return;
    if (data->texture != nullptr) RenderTexture(topLevel);
    if (data->framesOnSurface != 0) SDL_UpdateWindowSurface(data->window);
    return;
  }
  ShowPixels(topLevel, topLevel->surface, topLevel->surfaceWidth, topLevel->surfaceHeight,
             topLevel->surfaceWidth * 4);
}

void SdlShowFrame(Win32Window* top, const uint32_t* pixels, int width, int height, int pitchBytes,
                  bool waitForRetrace) {
  if (SdlWindowOf(top) == nullptr) return;
  top->showsFrames = true;
  if (UsesWindowSurface(top) && ShowFrameOnWindowSurface(top, pixels, width, height, pitchBytes)) {
    if (waitForRetrace) WinsysPaceToRefreshRate();
    return;
  }
  if (!EnsureRenderer(top)) return;
  SetVsync(top, waitForRetrace);
  ShowPixels(top, pixels, width, height, pitchBytes);
  if (waitForRetrace) WinsysPaceToRefreshRate();
}

bool SdlOutputSize(Win32Window* window, int* width, int* height) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr) return false;
  SDL_GetWindowSize(data->window, width, height);
  return true;
}

// The X11 window under SDL's, for a device that draws with OpenGL.
bool SdlNativeWindow(Win32Window* window, WinsysNativeWindow* native) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(data->window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  native->x11Display = info.info.x11.display;
  native->x11Window = info.info.x11.window;
  native->x11Visual = WinsysX11WindowVisual(info.info.x11.window);
  return true;
}

}  // namespace

bool WinsysSdlReady() {
  if (videoState != VideoState::Unknown) return videoState == VideoState::Ready;
  videoState = VideoState::Headless;
  if (!DisplayNamed()) return false;
  // Our own handlers turn SIGINT/SIGTERM into WM_QUIT; SDL's would only make SDL_QUIT events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The window surface is then X11's own shared-memory image, not a texture of a GL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) videoState = VideoState::Ready;
  return videoState == VideoState::Ready;
}

bool WinsysSdlRunning() { return videoState == VideoState::Ready; }

const char* WinsysSdlVideoDriver() {
  const char* name = WinsysSdlReady() ? SDL_GetCurrentVideoDriver() : nullptr;
  return name != nullptr ? name : "";
}

// Not every display makes the present wait for the retrace (software renderers, servers without
// vsync, X11 host windows drawn with Xlib), and an unpaced saver would spin a core. So presents that
// ask for the retrace are also held to the display's refresh rate here, or to a lower cap; where
// vsync works, the present has already waited and this sleeps little or not at all.
void WinsysPaceToRefreshRate() {
  SDL_DisplayMode mode = {};
  if (!WinsysSdlRunning()) WinsysPaceFrame(WinsysX11RefreshRate());
  else WinsysPaceFrame(SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0);
}

Win32Window* WinsysWindowFromSdlId(uint32_t sdlWindowId) {
  if (sdlWindowId == 0) return nullptr;
  for (SdlWindowData& data : sdlWindows) {
    if (data.owner != nullptr && SDL_GetWindowID(data.window) == sdlWindowId) return data.owner;
  }
  return nullptr;
}

SdlWindowData* SdlDataOf(const Win32Window* window) {
  if (window == nullptr || window->driver != WinsysFilled(&winsysSdlDriver)) return nullptr;
  return static_cast<SdlWindowData*>(window->driverData);
}

SDL_Window* SdlWindowOf(const Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  return data != nullptr ? data->window : nullptr;
}

SDL_Window* WinsysSdlWindow(const Win32Window* topLevel) { return SdlWindowOf(topLevel); }

// SDL reads X events on a connection of its own, reached through any SDL window it shows.
int WinsysSdlConnectionFd() {
  for (const SdlWindowData& data : sdlWindows) {
    if (data.owner == nullptr) continue;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(data.window, &info) != SDL_TRUE) return -1;
    if (info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
  }
  return -1;
}

bool WinsysSdlHasWindows() {
  for (const SdlWindowData& data : sdlWindows) {
    if (data.owner != nullptr) return true;
  }
  return false;
}

POINT WinsysSurfacePointFromSdl(Win32Window* topLevel, int x, int y) {
  SdlWindowData* data = SdlDataOf(topLevel);
  if (data == nullptr || topLevel->surfaceWidth <= 0) return POINT{x, y};
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(data->window, &windowWidth, &windowHeight);
  WinsysRect fit = WinsysFitInside(windowWidth, windowHeight, topLevel->surfaceWidth, topLevel->surfaceHeight);
  if (fit.width <= 0 || fit.height <= 0) return POINT{x, y};
  return POINT{LONG(int64_t(x - fit.x) * topLevel->surfaceWidth / fit.width),
               LONG(int64_t(y - fit.y) * topLevel->surfaceHeight / fit.height)};
}

namespace {

void SdlWaitForEvents(DWORD milliseconds) { WinsysWaitOnConnections(milliseconds); }

bool SdlPointerWindow(Win32Window** topLevel, POINT* surfacePoint) {
  SDL_Window* focus = SDL_GetMouseFocus();
  if (focus == nullptr) return false;
  Win32Window* top = WinsysWindowFromSdlId(SDL_GetWindowID(focus));
  if (top == nullptr) return false;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  *topLevel = top;
  *surfacePoint = WinsysSurfacePointFromSdl(top, x, y);
  return true;
}

bool SdlScreenSize(int* width, int* height) {
  SDL_DisplayMode mode = {};
  if (!WinsysSdlReady() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

void SdlShowCursor(bool show) {
  if (WinsysSdlReady()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// SDL keeps the flags up to date from the window system's events as they are pumped.
bool SdlFrameSeen(Win32Window* window) {
  SdlWindowData* data = SdlDataOf(window);
  if (data == nullptr) return true;
  const Uint32 flags = SDL_GetWindowFlags(data->window);
  return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0 && !WinsysDisplayAsleep();
}

// Showing or restoring the window is an SDL event, and so is input.
void SdlWaitUnseen(Win32Window*, DWORD milliseconds) { SDL_WaitEventTimeout(nullptr, int(milliseconds)); }

}  // namespace

const WinsysDriver winsysSdlDriver = {
    "sdl",
    SdlCreate,
    SdlDestroy,
    SdlShow,
    SdlSetTopmost,
    SdlSetTitle,
    SdlRaise,
    SdlPresentSurface,
    SdlShowFrame,
    SdlOutputSize,
    nullptr,
    nullptr,
    nullptr,
    WinsysSdlPumpEvents,
    SdlWaitForEvents,
    SdlPointerWindow,
    SdlScreenSize,
    SdlShowCursor,
    false,
    SdlNativeWindow,
    SdlFrameSeen,
    SdlWaitUnseen,    nullptr,
    nullptr,
    nullptr,    nullptr,
};
