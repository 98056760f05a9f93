// org.freedesktop.ScreenSaver on the session bus, where no other program owns it: browsers and
// players call Inhibit while they play, and the saver stays away while any cookie is held. Each
// caller's leaving the bus is watched (a match on NameOwnerChanged for its name only, so other
// programs coming and going never wake the watcher) and drops its cookies.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/idle/idle_internal.h"

namespace {

constexpr char kServiceName[] = "org.freedesktop.ScreenSaver";
// Programs call either path.
const char* const kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

bool OurPath(const char* path) {
  for (const char* ours : kPaths) {
    if (path != nullptr && std::strcmp(path, ours) == 0) return true;
  }
  return false;
}

void WatchCaller(DBusConnection* bus, const char* caller, bool watch) {
  char rule[160 + kMaxBusNameLength];
  std::snprintf(rule, sizeof rule,
                "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                "member='NameOwnerChanged',arg0='%s'",
                caller);
  // Without an error to fill in, libdbus sends the rule without waiting for the answer.
  if (watch) dbus_bus_add_match(bus, rule, nullptr);
  else dbus_bus_remove_match(bus, rule, nullptr);
}

void Reply(DBusConnection* bus, DBusMessage* reply) {
  if (reply == nullptr) return;
  dbus_connection_send(bus, reply, nullptr);
  dbus_message_unref(reply);
}

void Inhibit(DBusConnection* bus, DBusMessage* call) {
  const char* caller = dbus_message_get_sender(call);
  const bool watched = InhibitorOwnerHolds(caller);
  const dbus_uint32_t cookie = InhibitorAdd(caller);
  if (cookie == 0) {
    Reply(bus, dbus_message_new_error(call, DBUS_ERROR_LIMITS_EXCEEDED, "too many inhibitors"));
    return;
  }
  if (!watched) WatchCaller(bus, caller, true);
  DBusMessage* reply = dbus_message_new_method_return(call);
  if (reply != nullptr) dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
  Reply(bus, reply);
}

void UnInhibit(DBusConnection* bus, DBusMessage* call) {
  const char* caller = dbus_message_get_sender(call);
  dbus_uint32_t cookie = 0;
  if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID) ||
      !InhibitorRemove(caller, cookie)) {
    Reply(bus, dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "no such cookie of this caller"));
    return;
  }
  if (!InhibitorOwnerHolds(caller)) WatchCaller(bus, caller, false);
  Reply(bus, dbus_message_new_method_return(call));
  IdleWatcherInhibitorsChanged();
}

void NameOwnerChanged(DBusConnection* bus, DBusMessage* signal) {
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (!dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                             DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) ||
      newOwner[0] != '\0' || InhibitorsDropOwner(name) == 0) {
    return;
  }
  WatchCaller(bus, name, false);
  IdleWatcherInhibitorsChanged();
}

DBusHandlerResult Filter(DBusConnection* bus, DBusMessage* message, void*) {
  if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
    NameOwnerChanged(bus, message);
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL || !OurPath(dbus_message_get_path(message))) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  if (dbus_message_is_method_call(message, kServiceName, "Inhibit")) {
    Inhibit(bus, message);
  } else if (dbus_message_is_method_call(message, kServiceName, "UnInhibit")) {
    UnInhibit(bus, message);
  } else {
    Reply(bus, dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not offered by this screen saver"));
  }
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

bool ScreenSaverServiceStart(DBusConnection* bus) {
  if (bus == nullptr) return false;
  DBusError error;
  dbus_error_init(&error);
  const int owned = dbus_bus_request_name(bus, kServiceName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
  dbus_error_free(&error);
  if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) return false;
  dbus_connection_add_filter(bus, Filter, nullptr, nullptr);
  return true;
}
