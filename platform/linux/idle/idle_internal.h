// Platform-internal, between the idle watcher's files. The watcher (`vesperglen --idle`) stays in a
// Wayland session, learns from the compositor (or GNOME's idle monitor) when the desktop has been
// idle for the set time, starts `vesperglen /s` as a child then, and ends it on activity.
#pragma once
#include <cstdint>

struct DBusConnection;

// One way of learning that the desktop is idle; the watcher takes the first one offered. Its
// notifications come back through IdleWatcherIdle and IdleWatcherActive.
struct IdleSource {
  const char* name;
  bool (*offered)();
  bool (*watch)(uint32_t timeoutMs);  // false when the request could not be made
};
// Best first: ext_idle_notifier_v1, org_kde_kwin_idle, Mutter's idle monitor.
extern const IdleSource* const kIdleSources[];
extern const int kIdleSourceCount;
// The first source offered whose watch is made, or null.
const IdleSource* ChooseIdleSource(const IdleSource* const* sources, int count, uint32_t timeoutMs);

// What the sources and the bus tell the watcher (idle_watch.cpp).
void IdleWatcherIdle();
void IdleWatcherActive();
void IdleWatcherInhibitorsChanged();

// The compositor (idle_wayland.cpp). Dispatching returns false once the compositor is gone.
bool IdleWaylandConnect();
int IdleWaylandPrepare();  // before a poll: the descriptor to wait on
bool IdleWaylandDispatch(bool readable);
bool IdleWaylandOffersSessionLock();
extern const IdleSource kExtIdleSource;
extern const IdleSource kKdeIdleSource;

// The session bus (session_bus.cpp); null without one.
extern DBusConnection* sessionBus;
bool SessionBusOpen();
int SessionBusPrepare();  // before a poll: the descriptor to wait on, or -1
bool SessionBusDispatch(bool readable);  // false once the bus is gone
extern const IdleSource kMutterIdleSource;  // idle_mutter.cpp

// Programs that keep the saver away: org.freedesktop.ScreenSaver.Inhibit cookies, kept per caller
// (inhibitors.cpp), and the service that takes them (screensaver_service.cpp).
constexpr int kMaxInhibitors = 64;
constexpr int kMaxBusNameLength = 64;
uint32_t InhibitorAdd(const char* owner);  // the cookie; 0 when the table is full
bool InhibitorRemove(const char* owner, uint32_t cookie);  // only the owner's own cookie
int InhibitorsDropOwner(const char* owner);  // how many were dropped
bool InhibitorOwnerHolds(const char* owner);
int InhibitorCount();
void InhibitorsClear();
// Owns org.freedesktop.ScreenSaver on `bus`; false, leaving it alone, where another program does.
bool ScreenSaverServiceStart(DBusConnection* bus);
// logind's idle inhibitors: "idle" in BlockInhibited (false where logind does not answer).
bool LogindBlocksIdle();

// The watcher's settings, handed down by the system (hints.h).
struct IdleSettings {
  int timeoutSeconds;  // idle time before the saver shows
  int lockSeconds;  // then the time before the session locks; 0 never
  char lockCommand[256];  // run by /bin/sh; empty: loginctl lock-session
  bool atLogin;  // false keeps the autostart entry from starting the watcher
};
// What the idle hints say; the default time, no lock and on at login where they say nothing.
IdleSettings IdleSettingsFromHints();
// Before the system runs (main): keeps the saver's arguments, the command line less the watcher's
// own options; false when a watcher started at login steps aside at once, outside Wayland.
bool IdleWatchPrepare(int argc, char** argv);

// One watcher per session (session_guard.cpp): a lock on a file in $XDG_RUNTIME_DIR named after the
// Wayland display. The descriptor, or one of these.
constexpr int kWatcherLockHeld = -1;  // another watcher of the session holds it
constexpr int kNoWatcherLock = -2;  // the file cannot be made: the watcher runs without
int TakeWatcherLock();
// Another program that starts a saver or a locker when idle, found among the user's processes.
const char* OtherIdleProgram();

// The saver as a child process (saver_child.cpp).
bool SaverStart(const char* const* arguments);  // `vesperglen ARGUMENTS... /s`
void SaverEnd();  // SIGTERM; reaped once its descriptor says it ended
bool SaverRunning();
int SaverFd();  // readable when the child has ended; -1 without one
bool SaverReap();  // true when the child had ended and is reaped now
void RunLockCommand(const char* command);
