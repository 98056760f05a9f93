// `vesperglen --idle`: waits in poll on the compositor, the session bus, the saver child and the
// signal pipe, with a time-out only while the desktop is idle (a held saver's second look, the
// lock), so a desktop in use never wakes it.
#include "idle_watch.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hints.h"
#include "platform/linux/idle/idle_internal.h"
#include "platform/win32/win32_internal.h"

namespace {

enum class Phase {
  kActive,   // the user works
  kHeld,     // idle, but an inhibitor kept the saver away: looked at again after the timeout
  kShowing,  // the saver shows (and the lock may be due)
  kLocking,  // the saver ending before the locker starts
  kSpent,    // idle, the saver gone (it ended itself, or before the lock): until the next activity
};

constexpr int kMaxChildArguments = 48;
// A saver that does not end on SIGTERM does not keep the session unlocked for longer.
constexpr int kSaverEndGraceMs = 1000;

struct Watcher {
  IdleSettings settings;
  Phase phase;
  long long dueMs;  // the time-out of the phase; 0 none
  const char* childArguments[kMaxChildArguments + 1];
};

Watcher watcher;

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void Due(int seconds) { watcher.dueMs = seconds > 0 ? NowMs() + seconds * 1000LL : 0; }

// The saver gets the watcher's own options (--no-music and the like), less the watcher's.
void KeepChildArguments(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc && count < kMaxChildArguments; i++) {
    const char* a = argv[i];
    const char* bare = a[0] == '-' ? a + std::strspn(a, "-") : "";
    if (std::strcmp(bare, "timeout") == 0) i++;
    else if (std::strcmp(bare, "idle") != 0 && std::strcmp(bare, "autostart") != 0) watcher.childArguments[count++] = a;
  }
  watcher.childArguments[count] = nullptr;
}

void ShowUnlessHeld() {
  if (InhibitorCount() > 0 || LogindBlocksIdle()) {
    watcher.phase = Phase::kHeld;
    Due(watcher.settings.timeoutSeconds);
    return;
  }
  watcher.phase = SaverStart(watcher.childArguments) ? Phase::kShowing : Phase::kSpent;
  Due(watcher.phase == Phase::kShowing ? watcher.settings.lockSeconds : 0);
}

// Where the compositor draws the lock screen itself, or offers the session-lock protocol, the
// locker shows above the saver; elsewhere (sway 1.7: swaylock on the overlay layer, beside the
// saver) the saver goes first.
bool LockerShowsAboveSaver() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const bool ownLockScreen = desktop != nullptr && (std::strstr(desktop, "GNOME") || std::strstr(desktop, "KDE"));
  return ownLockScreen || IdleWaylandOffersSessionLock();
}

void LockNow() {
  watcher.dueMs = 0;
  if (watcher.phase == Phase::kLocking) watcher.phase = Phase::kSpent;
  RunLockCommand(watcher.settings.lockCommand);
}

// The saver stays where the locker shows above it, until activity; elsewhere the locker starts once
// the saver has gone.
void Lock() {
  if (LockerShowsAboveSaver() || !SaverRunning()) return LockNow();
  SaverEnd();
  watcher.phase = Phase::kLocking;
  watcher.dueMs = NowMs() + kSaverEndGraceMs;
}

void TimeOut() {
  watcher.dueMs = 0;
  if (watcher.phase == Phase::kHeld) ShowUnlessHeld();
  else if (watcher.phase == Phase::kShowing) Lock();
  else if (watcher.phase == Phase::kLocking) LockNow();
}

int PollTimeout() {
  if (watcher.dueMs == 0) return -1;
  const long long left = watcher.dueMs - NowMs();
  return left <= 0 ? 0 : int(left);
}

// The saver gone by itself (a key ends it as it does any run): idle until the next activity.
void SaverEnded() {
  if (!SaverReap()) return;
  if (watcher.phase == Phase::kLocking) {
    LockNow();
  } else if (watcher.phase == Phase::kShowing) {
    watcher.phase = Phase::kSpent;
    watcher.dueMs = 0;
  }
}

int Stop(int status) {
  SaverEnd();
  return status;
}

enum Slot { kCompositor, kBus, kSaver, kSignal, kSlots };

// Runs until the compositor goes (0) or a signal ends the watcher (0).
int Loop() {
  for (;;) {
    pollfd fds[kSlots] = {};
    fds[kCompositor] = {IdleWaylandPrepare(), POLLIN, 0};
    if (fds[kCompositor].fd < 0) return Stop(0);
    fds[kBus] = {SessionBusPrepare(), POLLIN, 0};
    fds[kSaver] = {SaverFd(), POLLIN, 0};
    fds[kSignal] = {LinuxSignalFd(), POLLIN, 0};
    const int ready = poll(fds, kSlots, PollTimeout());
    if (!IdleWaylandDispatch(ready > 0 && fds[kCompositor].revents != 0)) return Stop(0);
    if (fds[kBus].fd >= 0 && !SessionBusDispatch(fds[kBus].revents != 0)) {
      std::fputs("vesperglen: the session bus went away\n", stderr);
    }
    if (fds[kSaver].revents != 0) SaverEnded();
    if (LinuxTakeSignal()) return Stop(0);
    if (watcher.dueMs != 0 && PollTimeout() == 0) TimeOut();
  }
}

bool WaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// Started at login (and in a Wayland session: IdleWatchPrepare): steps aside, saying nothing, where
// switched off, and where another program already starts a saver or a locker.
bool AutostartStepsAside() {
  if (!watcher.settings.atLogin) return true;
  const char* other = OtherIdleProgram();
  if (other != nullptr) std::fprintf(stderr, "vesperglen: %s runs in this session; the idle watcher steps aside\n", other);
  return other != nullptr;
}

// The compositor's idle protocols first; the session bus only for what they leave.
const IdleSource* StartSources() {
  if (!SessionBusOpen()) {
    std::fputs("vesperglen: no session bus: programs cannot keep the saver away (org.freedesktop.ScreenSaver)\n",
               stderr);
  } else {
    ScreenSaverServiceStart(sessionBus);
  }
  return ChooseIdleSource(kIdleSources, kIdleSourceCount, uint32_t(watcher.settings.timeoutSeconds) * 1000u);
}

}  // namespace

const IdleSource* const kIdleSources[] = {&kExtIdleSource, &kKdeIdleSource, &kMutterIdleSource};
const int kIdleSourceCount = 3;

const IdleSource* ChooseIdleSource(const IdleSource* const* sources, int count, uint32_t timeoutMs) {
  for (int i = 0; i < count; i++) {
    if (sources[i]->offered() && sources[i]->watch(timeoutMs)) return sources[i];
  }
  return nullptr;
}

void IdleWatcherIdle() {
  if (watcher.phase == Phase::kActive) ShowUnlessHeld();
}

void IdleWatcherActive() {
  // The lock was due: activity a moment later does not cancel it.
  if (watcher.phase == Phase::kLocking) LockNow();
  SaverEnd();
  watcher.phase = Phase::kActive;
  watcher.dueMs = 0;
}

// The last inhibitor gone: the whole idle time counts from now.
void IdleWatcherInhibitorsChanged() {
  if (watcher.phase == Phase::kHeld && InhibitorCount() == 0) Due(watcher.settings.timeoutSeconds);
}

bool IdleWatchPrepare(int argc, char** argv) {
  KeepChildArguments(argc, argv);
  return !HintFlag(kHintAutostart) || WaylandSession();
}

int IdleWatch() {
  watcher.settings = IdleSettingsFromHints();
  if (HintFlag(kHintAutostart) && AutostartStepsAside()) return 0;
  if (!WaylandSession()) {
    std::fputs("vesperglen: --idle watches a Wayland session, and WAYLAND_DISPLAY is not set\n", stderr);
    return 1;
  }
  if (TakeWatcherLock() == kWatcherLockHeld) {
    std::fputs("vesperglen: an idle watcher already runs in this session\n", stderr);
    return 1;
  }
  if (!IdleWaylandConnect()) {
    std::fprintf(stderr, "vesperglen: no compositor answers at %s\n", std::getenv("WAYLAND_DISPLAY"));
    return 1;
  }
  const IdleSource* source = StartSources();
  if (source == nullptr) {
    std::fputs("vesperglen: no idle source: the compositor offers neither ext_idle_notifier_v1 nor "
               "org_kde_kwin_idle, and no org.gnome.Mutter.IdleMonitor is on the session bus\n",
               stderr);
    return 1;
  }
  if (HintFlag(kHintVerbose)) std::fprintf(stderr, "vesperglen: idle after %d s, told by %s\n", watcher.settings.timeoutSeconds, source->name);
  LinuxInstallSignalHandlers();
  return Loop();
}
