// The watcher's connection to the session bus, read in the watcher's own poll: libdbus is asked to
// read and dispatch only when the bus's socket has something, so an idle bus costs no wake-ups.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/idle/idle_internal.h"
#include "platform/win32/kernel32/power_reply.h"

DBusConnection* sessionBus = nullptr;

namespace {

void Close() {
  dbus_connection_close(sessionBus);
  dbus_connection_unref(sessionBus);
  sessionBus = nullptr;
}

void DispatchQueued() {
  while (dbus_connection_dispatch(sessionBus) == DBUS_DISPATCH_DATA_REMAINS) {
  }
}

}  // namespace

// $DBUS_SESSION_BUS_ADDRESS, else the bus of the user's runtime folder; libdbus's own search
// would try to launch a bus through X11.
bool SessionBusOpen() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  char runtimeBus[512];
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((address == nullptr || address[0] == '\0') && runtime != nullptr && runtime[0] != '\0') {
    std::snprintf(runtimeBus, sizeof runtimeBus, "unix:path=%s/bus", runtime);
    address = runtimeBus;
  }
  if (address == nullptr || address[0] == '\0') return false;
  sessionBus = Win32OpenBus(address);
  return sessionBus != nullptr;
}

int SessionBusPrepare() {
  if (sessionBus == nullptr) return -1;
  // Replies waited for may have queued other messages; they are handled before sleeping.
  DispatchQueued();
  dbus_connection_flush(sessionBus);
  int fd = -1;
  return dbus_connection_get_unix_fd(sessionBus, &fd) ? fd : -1;
}

bool SessionBusDispatch(bool readable) {
  if (sessionBus == nullptr) return false;
  if (readable) dbus_connection_read_write(sessionBus, 0);
  DispatchQueued();
  if (dbus_connection_get_is_connected(sessionBus)) return true;
  Close();
  return false;
}
