// One watcher per Wayland session, and none started at login where another program already starts
// a saver or a locker when the desktop is idle.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/idle/idle_internal.h"

namespace {

// Programs of the user's that show a saver or lock the session when idle; XScreenSaver's daemon
// covers Wayland sessions too.
const char* const kOtherIdlePrograms[] = {"xscreensaver", "swayidle", "hypridle", "xss-lock"};

const char* DisplayName() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || display[0] == '\0') display = "wayland-0";
  const char* slash = std::strrchr(display, '/');
  return slash != nullptr ? slash + 1 : display;
}

// The command name of process `pid` when the user owns it; empty otherwise.
void OwnCommand(const char* pid, char* name, size_t size) {
  name[0] = '\0';
  char path[300];  // a folder entry's name is at most 255 bytes
  std::snprintf(path, sizeof path, "/proc/%s/comm", pid);
  struct stat info;
  if (stat(path, &info) != 0 || info.st_uid != getuid()) return;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return;
  if (std::fgets(name, int(size), file) == nullptr) name[0] = '\0';
  std::fclose(file);
  name[std::strcspn(name, "\n")] = '\0';
}

}  // namespace

int TakeWatcherLock() {
  char path[512];
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') {
    std::snprintf(path, sizeof path, "%s/vesperglen-idle-%s.lock", runtime, DisplayName());
  } else {
    std::snprintf(path, sizeof path, "/tmp/vesperglen-idle-%u-%s.lock", unsigned(getuid()), DisplayName());
  }
  // Not handed to the saver: only the watcher holds the lock.
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return kNoWatcherLock;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return kWatcherLockHeld;
  }
  return fd;
}

const char* OtherIdleProgram() {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return nullptr;
  const char* found = nullptr;
  while (dirent* entry = readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char name[32];
    OwnCommand(entry->d_name, name, sizeof name);
    for (const char* other : kOtherIdlePrograms) {
      if (std::strcmp(name, other) == 0) found = other;
    }
    if (found != nullptr) break;
  }
  closedir(processes);
  return found;
}
