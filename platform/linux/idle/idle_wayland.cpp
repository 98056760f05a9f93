// The watcher's own connection to the compositor: its seat, and the idle protocols it offers.
// Both are asked for notifications that respect idle inhibitors (a video playing, a window the
// compositor keeps awake): ext_idle_notifier_v1's get_idle_notification of version 1, and
// org_kde_kwin_idle, whose timeouts the compositors stop while an inhibitor holds.
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/linux/idle/idle_internal.h"

namespace {

// The process's one compositor connection. As a global it starts zeroed, so the null checks in
// Bind and the Offered functions start from nothing bound.
struct IdleWayland {
  wl_display* display;
  wl_registry* registry;
  wl_seat* seat;
  ext_idle_notifier_v1* notifier;
  org_kde_kwin_idle* kdeIdle;
  bool sessionLock;  // ext_session_lock_manager_v1: a locker shows above every surface
  bool reading;  // a read was prepared before the poll
};

IdleWayland idleWayland;

// Runs during the connect roundtrip for each global announced. Only the first seat is bound, and
// the idle interfaces at version 1; the session-lock manager is only noted, never bound.
void Bind(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  IdleWayland& w = idleWayland;
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && w.seat == nullptr) {
    w.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    w.notifier = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    w.kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  } else if (std::strcmp(interface, "ext_session_lock_manager_v1") == 0) {
    w.sessionLock = true;
  }
}

// Globals that go away are ignored.
void Unbind(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Bind, Unbind};

void Idled(void*, ext_idle_notification_v1*) { IdleWatcherIdle(); }
void Resumed(void*, ext_idle_notification_v1*) { IdleWatcherActive(); }
// Both protocols feed the same two watcher calls, so the watcher cannot tell which one spoke.
const ext_idle_notification_v1_listener kNotificationListener = {Idled, Resumed};

void KdeIdle(void*, org_kde_kwin_idle_timeout*) { IdleWatcherIdle(); }
void KdeResumed(void*, org_kde_kwin_idle_timeout*) { IdleWatcherActive(); }
const org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {KdeIdle, KdeResumed};

// Notifications are made per seat, so either protocol counts as offered only when a seat is bound
// too.
bool ExtOffered() { return idleWayland.notifier != nullptr && idleWayland.seat != nullptr; }
bool KdeOffered() { return idleWayland.kdeIdle != nullptr && idleWayland.seat != nullptr; }

bool ExtWatch(uint32_t timeoutMs) {
  ext_idle_notification_v1* notification =
      ext_idle_notifier_v1_get_idle_notification(idleWayland.notifier, timeoutMs, idleWayland.seat);
  // add_listener returns 0 on success; it fails where a listener is already set.
  return notification != nullptr && ext_idle_notification_v1_add_listener(notification, &kNotificationListener, nullptr) == 0;
}

bool KdeWatch(uint32_t timeoutMs) {
  org_kde_kwin_idle_timeout* timeout = org_kde_kwin_idle_get_idle_timeout(idleWayland.kdeIdle, idleWayland.seat, timeoutMs);
  return timeout != nullptr && org_kde_kwin_idle_timeout_add_listener(timeout, &kKdeTimeoutListener, nullptr) == 0;
}

}  // namespace

const IdleSource kExtIdleSource = {"ext_idle_notifier_v1", ExtOffered, ExtWatch};
const IdleSource kKdeIdleSource = {"org_kde_kwin_idle", KdeOffered, KdeWatch};

// A null name connects to the display WAYLAND_DISPLAY names. The one roundtrip lets Bind see every
// global announced before the sources are asked whether they are offered.
bool IdleWaylandConnect() {
  IdleWayland& w = idleWayland;
  w.display = wl_display_connect(nullptr);
  if (w.display == nullptr) return false;
  w.registry = wl_display_get_registry(w.display);
  wl_registry_add_listener(w.registry, &kRegistryListener, nullptr);
  return wl_display_roundtrip(w.display) >= 0;
}

int IdleWaylandPrepare() {
  wl_display* display = idleWayland.display;
  // A read can be prepared only with the queue empty, so queued events are dispatched first. A
  // failed dispatch returns -1, which the loop takes as the compositor gone.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return -1;
  }
  idleWayland.reading = true;
  // EAGAIN only means the socket is full for now; the rest goes out on a later flush.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) return -1;
  return wl_display_get_fd(display);
}

bool IdleWaylandDispatch(bool readable) {
  wl_display* display = idleWayland.display;
  // Each prepared read must end in a read or a cancel before the next prepare. A poll that timed
  // out, or woke for another descriptor, cancels.
  if (idleWayland.reading) {
    idleWayland.reading = false;
    if (!readable) wl_display_cancel_read(display);
    else if (wl_display_read_events(display) < 0) return false;
  }
  // Dispatching here runs Idled, Resumed and their KDE counterparts. A protocol error on the
  // display also counts as the compositor gone.
  return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
}

// Meaningful only after IdleWaylandConnect's roundtrip has run Bind.
bool IdleWaylandOffersSessionLock() { return idleWayland.sessionLock; }
