// GNOME: Mutter offers neither Wayland idle protocol; its idle monitor on the session bus does the
// same. An idle watch fires each time the idle time passes the interval; a user-active watch fires
// once, at the next activity, so one is added each time the desktop goes idle. Mutter's own idle
// inhibitors (GNOME's session manager) hold its idle time back, as the compositors' do theirs.
#include <dbus/dbus.h>

#include <cstring>

#include "platform/linux/idle/idle_internal.h"

namespace {

constexpr char kMonitorName[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kMonitorPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr int kReplyTimeoutMs = 2000;

dbus_uint32_t idleWatch = 0;
dbus_uint32_t activeWatch = 0;
dbus_uint32_t activeWatchCall = 0;  // serial of the AddUserActiveWatch call awaiting its answer

DBusMessage* MonitorCall(const char* method) {
  return dbus_message_new_method_call(kMonitorName, kMonitorPath, kMonitorName, method);
}

void AddUserActiveWatch(DBusConnection* bus) {
  DBusMessage* call = MonitorCall("AddUserActiveWatch");
  if (call == nullptr) return;
  // Answered later, in the filter: a handler must not wait for a reply.
  dbus_connection_send(bus, call, &activeWatchCall);
  dbus_message_unref(call);
}

void WatchFired(DBusConnection* bus, DBusMessage* signal) {
  dbus_uint32_t id = 0;
  if (!dbus_message_get_args(signal, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) || id == 0) return;
  if (id == idleWatch) {
    AddUserActiveWatch(bus);
    IdleWatcherIdle();
  } else if (id == activeWatch) {
    activeWatch = 0;
    IdleWatcherActive();
  }
}

DBusHandlerResult Filter(DBusConnection* bus, DBusMessage* message, void*) {
  if (dbus_message_is_signal(message, kMonitorName, "WatchFired")) {
    WatchFired(bus, message);
  } else if (activeWatchCall != 0 && dbus_message_get_reply_serial(message) == activeWatchCall) {
    activeWatchCall = 0;
    dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &activeWatch, DBUS_TYPE_INVALID);
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

bool Offered() { return sessionBus != nullptr && dbus_bus_name_has_owner(sessionBus, kMonitorName, nullptr); }

bool Watch(uint32_t timeoutMs) {
  DBusMessage* call = MonitorCall("AddIdleWatch");
  const dbus_uint64_t interval = timeoutMs;
  if (call == nullptr || !dbus_message_append_args(call, DBUS_TYPE_UINT64, &interval, DBUS_TYPE_INVALID)) return false;
  DBusError error;
  dbus_error_init(&error);
  dbus_bus_add_match(sessionBus,
                     "type='signal',sender='org.gnome.Mutter.IdleMonitor',interface='org.gnome.Mutter.IdleMonitor',"
                     "member='WatchFired',path='/org/gnome/Mutter/IdleMonitor/Core'",
                     &error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(sessionBus, call, kReplyTimeoutMs, &error);
  dbus_message_unref(call);
  if (reply != nullptr) {
    dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &idleWatch, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
  }
  dbus_error_free(&error);
  if (idleWatch == 0) return false;
  dbus_connection_add_filter(sessionBus, Filter, nullptr, nullptr);
  return true;
}

}  // namespace

const IdleSource kMutterIdleSource = {"org.gnome.Mutter.IdleMonitor", Offered, Watch};
