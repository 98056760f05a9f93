// Platform-internal: the reading of UPower's answer, apart from the bus, so it can be tried on
// made-up replies; and the system bus, which the idle watcher asks about logind too.
#pragma once
#include <windows.h>

struct DBusConnection;
struct DBusMessage;

// AC_LINE_OFFLINE for an "OnBattery" of true, AC_LINE_ONLINE for false, AC_LINE_UNKNOWN for no
// reply, an error (no UPower on the bus) or a reply of another shape.
BYTE Win32AcLineFromReply(DBusMessage* reply);

// A private connection, registered on the bus at `address`, that does not end the process when the
// bus goes away; to be closed and unreferenced after use. Null when no bus answers there.
DBusConnection* Win32OpenBus(const char* address);
// The same for the system bus ($DBUS_SYSTEM_BUS_ADDRESS, else the usual socket).
DBusConnection* Win32OpenSystemBus();
