// SIGINT, SIGTERM and SIGHUP (the terminal or session closing) end the run through WM_QUIT, so a
// killed saver still tears down and writes its settings. The handler only sets a flag and writes a
// byte into a pipe, which wakes a thread blocked waiting for events; the message queue turns the
// flag into the quit message.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/win32/win32_internal.h"

namespace {
volatile sig_atomic_t signalCaught = 0;
int wakePipe[2] = {-1, -1};

void OnSignal(int) {
  signalCaught = 1;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
  }
}

void OpenWakePipe() {
  if (wakePipe[0] >= 0 || pipe(wakePipe) != 0) return;
  for (int fd : wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}
}  // namespace

void LinuxInstallSignalHandlers() {
  OpenWakePipe();
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool LinuxSignalPending() { return signalCaught != 0; }

bool LinuxTakeSignal() {
  if (signalCaught == 0) return false;
  signalCaught = 0;
  char bytes[16];
  while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

int LinuxSignalFd() { return wakePipe[0]; }
