// Platform-internal: the reading of UPower's answer, apart from the bus, so it can be tried on
// made-up replies.
#pragma once
#include <windows.h>

struct DBusMessage;

// AC_LINE_OFFLINE for an "OnBattery" of true, AC_LINE_ONLINE for false, AC_LINE_UNKNOWN for no
// reply, an error (no UPower on the bus) or a reply of another shape.
BYTE Win32AcLineFromReply(DBusMessage* reply);
