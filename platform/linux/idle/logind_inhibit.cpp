// logind's idle inhibitors (systemd-inhibit --what=idle, and desktops that take theirs there):
// asked once each time the desktop goes idle, so logind costs nothing while the user works.
#include <dbus/dbus.h>

#include <cstring>

#include "platform/linux/idle/idle_internal.h"
#include "platform/win32/kernel32/power_reply.h"

namespace {

// The longest the watcher blocks waiting for logind's answer; when it runs out, the reply is null
// and LogindBlocksIdle answers false.
constexpr int kReplyTimeoutMs = 500;

// Whether the colon-separated list holds exactly `word`: for "sleep:idle" the first part has
// length 5, not 4, and is skipped, then "idle" matches, while "idler" never would.
bool ListHolds(const char* list, const char* word) {
  const size_t length = std::strlen(word);
  for (const char* at = list; *at != '\0';) {
    const size_t part = std::strcspn(at, ":");
    if (part == length && std::strncmp(at, word, length) == 0) return true;
    // The colon is stepped over only when present, so the end of the string stops the loop.
    at += part + (at[part] == ':' ? 1 : 0);
  }
  return false;
}

// Properties.Get answers with a variant; an error reply or a non-string value counts as not
// blocked.
bool ReplyHoldsIdle(DBusMessage* reply) {
  DBusMessageIter arguments, variant;
  if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN || !dbus_message_iter_init(reply, &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT) {
    return false;
  }
  dbus_message_iter_recurse(&arguments, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) return false;
  const char* blocked = "";
  dbus_message_iter_get_basic(&variant, &blocked);
  return ListHolds(blocked, "idle");
}

}  // namespace

// Every failure on the way reads as idle not blocked, so the saver is not held back by a missing
// or silent logind.
bool LogindBlocksIdle() {
  DBusConnection* bus = Win32OpenSystemBus();
  if (bus == nullptr) return false;
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                   DBUS_INTERFACE_PROPERTIES, "Get");
  const char* interfaceName = "org.freedesktop.login1.Manager";
  const char* property = "BlockInhibited";
  bool blocked = false;
  if (call != nullptr &&
      dbus_message_append_args(call, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kReplyTimeoutMs, nullptr);
    if (reply != nullptr) {
      blocked = ReplyHoldsIdle(reply);
      dbus_message_unref(reply);
    }
  }
  if (call != nullptr) dbus_message_unref(call);
  // The system bus connection is opened and closed for each query, none is kept between idle
  // periods.
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return blocked;
}
