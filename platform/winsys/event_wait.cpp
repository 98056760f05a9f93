// Blocking until the window system has something for the thread: input or a window event on any
// X connection the process reads (SDL's and our own for adopted windows), a caught signal, or the
// given time (the next due timer). SDL windows on a connection that cannot be watched (SDL's
// Wayland driver) use SDL's own wait, in slices short enough to notice a signal. The SDL and the
// headless drivers wait here; the Wayland driver waits on its own connection.
#include <SDL.h>
#include <poll.h>

#include <initializer_list>

#include "platform/winsys/winsys.h"

namespace {

constexpr DWORD kUnwatchedSlice = 20;

}  // namespace

void WinsysWaitOnConnections(DWORD milliseconds) {
  if (milliseconds == 0) return;
  int sdlFd = WinsysHasDisplay() ? WinsysSdlConnectionFd() : -1;
  if (sdlFd < 0 && WinsysHasDisplay() && WinsysSdlHasWindows()) {
    // An SDL window on a connection we cannot watch: SDL's own wait.
    SDL_WaitEventTimeout(nullptr, int(milliseconds < kUnwatchedSlice ? milliseconds : kUnwatchedSlice));
    return;
  }
  pollfd watched[3];
  nfds_t count = 0;
  for (int fd : {LinuxSignalFd(), sdlFd, WinsysX11ConnectionFd()}) {
    if (fd >= 0) watched[count++] = pollfd{fd, POLLIN, 0};
  }
  // Events already read off a connection into its queue would not wake the poll.
  if (sdlFd >= 0 && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  poll(watched, count, milliseconds == INFINITE ? -1 : int(milliseconds));
}
