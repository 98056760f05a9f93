// kernel32's GetSystemPowerStatus: whether the machine runs on its battery, asked of UPower's
// "OnBattery" property over the D-Bus system bus. No bus, no UPower or an answer of another shape
// leave the AC line unknown, which callers take as mains power.
#include <dbus/dbus.h>

#include <windows.h>

#include <cstdlib>

#include "platform/win32/kernel32/power_reply.h"

namespace {

// A slow or hung bus must not hold up a frame for long.
constexpr int kReplyTimeoutMs = 500;
constexpr char kSystemBusAddress[] = "unix:path=/var/run/dbus/system_bus_socket";

DBusMessage* AskOnBattery(DBusConnection* bus) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.UPower", "/org/freedesktop/UPower",
                                                   "org.freedesktop.DBus.Properties", "Get");
  if (call == nullptr) return nullptr;
  const char* interfaceName = "org.freedesktop.UPower";
  const char* property = "OnBattery";
  DBusMessage* reply = nullptr;
  if (dbus_message_append_args(call, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &property,
                               DBUS_TYPE_INVALID)) {
    DBusError error;
    dbus_error_init(&error);
    reply = dbus_connection_send_with_reply_and_block(bus, call, kReplyTimeoutMs, &error);
    dbus_error_free(&error);
  }
  dbus_message_unref(call);
  return reply;
}

}  // namespace

// A private connection of our own: libdbus's shared one would end the process when the bus goes
// away.
DBusConnection* Win32OpenBus(const char* address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(address, &error);
  if (bus != nullptr) {
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    if (!dbus_bus_register(bus, &error)) {
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
      bus = nullptr;
    }
  }
  dbus_error_free(&error);
  return bus;
}

// The address is read on every call (libdbus reads it once per process), so a bus that comes or
// changes is found.
DBusConnection* Win32OpenSystemBus() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return Win32OpenBus(address == nullptr || address[0] == '\0' ? kSystemBusAddress : address);
}

BYTE Win32AcLineFromReply(DBusMessage* reply) {
  if (reply == nullptr || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return AC_LINE_UNKNOWN;
  DBusMessageIter arguments, variant;
  if (!dbus_message_iter_init(reply, &arguments) || dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT) {
    return AC_LINE_UNKNOWN;
  }
  dbus_message_iter_recurse(&arguments, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return AC_LINE_UNKNOWN;
  dbus_bool_t onBattery = FALSE;
  dbus_message_iter_get_basic(&variant, &onBattery);
  return onBattery ? AC_LINE_OFFLINE : AC_LINE_ONLINE;
}

BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status) {
  if (status == nullptr) return FALSE;
  *status = SYSTEM_POWER_STATUS{AC_LINE_UNKNOWN, 255, 255, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  DBusConnection* bus = Win32OpenSystemBus();
  if (bus == nullptr) return TRUE;
  DBusMessage* reply = AskOnBattery(bus);
  status->ACLineStatus = Win32AcLineFromReply(reply);
  if (reply != nullptr) dbus_message_unref(reply);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return TRUE;
}
