// The idle watcher's parts that need no compositor: which idle source it takes, the Inhibit
// cookies (also over a bus of our own), its settings and options, and one watcher a session.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "hints.h"
#include "platform/linux/idle/idle_internal.h"
#include "platform/win32/kernel32/power_reply.h"
#include "support/own_bus.h"
#include "support/temp_files.h"

namespace {

// offered is what the source's probe answers, and watchWorks is what its watch returns. watchCalls
// and timeoutMs record how the watch was called.
struct FakeSource {
  bool offered;
  bool watchWorks;
  int watchCalls;
  uint32_t timeoutMs;
};
// One slot per fake. Choose overwrites all three before each choice, so the call counts start at
// zero each time.
FakeSource fakes[3];

// The template argument binds each function to its slot, so plain function pointers can fill an
// IdleSource.
template <int N>
bool FakeOffered() {
  return fakes[N].offered;
}
template <int N>
bool FakeWatch(uint32_t timeoutMs) {
  fakes[N].watchCalls++;
  fakes[N].timeoutMs = timeoutMs;
  return fakes[N].watchWorks;
}
const IdleSource kFirst = {"first", FakeOffered<0>, FakeWatch<0>};
const IdleSource kSecond = {"second", FakeOffered<1>, FakeWatch<1>};
const IdleSource kThird = {"third", FakeOffered<2>, FakeWatch<2>};
const IdleSource* const kFakeSources[] = {&kFirst, &kSecond, &kThird};

// Installs the three fakes and asks for a source with a 3000 ms timeout, which the chosen watch
// must receive.
const IdleSource* Choose(FakeSource a, FakeSource b, FakeSource c) {
  fakes[0] = a;
  fakes[1] = b;
  fakes[2] = c;
  return ChooseIdleSource(kFakeSources, 3, 3000);
}

}  // namespace

TEST(IdleWatcher, TakesTheFirstIdleSourceOfferedThatAcceptsTheWatch) {
  const FakeSource on = {true, true, 0, 0}, off = {false, true, 0, 0}, refusing = {true, false, 0, 0};
  // The first source that accepts ends the search, so later sources are never watched.
  EXPECT_EQ(Choose(on, on, on), &kFirst);
  EXPECT_EQ(fakes[0].timeoutMs, 3000u);
  EXPECT_EQ(fakes[1].watchCalls, 0) << "one watch only";
  // A source that is not offered has its watch skipped.
  EXPECT_EQ(Choose(off, on, on), &kSecond);
  EXPECT_EQ(fakes[0].watchCalls, 0) << "a source not offered is not asked";
  // A refused watch does not end the search; the next offered source is tried.
  EXPECT_EQ(Choose(refusing, off, on), &kThird);
  // With nothing offered, or every offered watch refusing, no source is chosen.
  EXPECT_EQ(Choose(off, off, off), nullptr);
  EXPECT_EQ(Choose(refusing, refusing, off), nullptr);

  // The compositor's own protocols before the bus; the one that respects inhibitors first.
  ASSERT_EQ(kIdleSourceCount, 3);
  EXPECT_STREQ(kIdleSources[0]->name, "ext_idle_notifier_v1");
  EXPECT_STREQ(kIdleSources[1]->name, "org_kde_kwin_idle");
  EXPECT_STREQ(kIdleSources[2]->name, "org.gnome.Mutter.IdleMonitor");
}

TEST(IdleWatcher, InhibitCookiesBelongToTheirCaller) {
  // The inhibitor table is process-wide and also filled by the service test, so it is emptied
  // first.
  InhibitorsClear();
  // Cookies are non-zero and distinct, even for two calls from the same caller; 0 is the failure
  // value (see the full table below).
  const uint32_t a1 = InhibitorAdd(":1.5"), a2 = InhibitorAdd(":1.5"), b = InhibitorAdd(":1.7");
  EXPECT_NE(a1, 0u);
  EXPECT_NE(a1, a2);
  EXPECT_NE(a2, b);
  EXPECT_EQ(InhibitorCount(), 3);
  // Removal needs both the cookie and the name of the caller that added it.
  EXPECT_FALSE(InhibitorRemove(":1.7", a1)) << "another caller's cookie";
  EXPECT_FALSE(InhibitorRemove(":1.5", 12345));
  EXPECT_TRUE(InhibitorRemove(":1.7", b));
  EXPECT_FALSE(InhibitorOwnerHolds(":1.7"));
  EXPECT_FALSE(InhibitorRemove(":1.7", b)) << "twice";

  // The caller leaves the bus: its cookies go, nobody else's.
  const uint32_t c = InhibitorAdd(":1.9");
  // Dropping an owner returns how many of its cookies went, here both of :1.5's.
  EXPECT_EQ(InhibitorsDropOwner(":1.5"), 2);
  EXPECT_EQ(InhibitorCount(), 1);
  EXPECT_FALSE(InhibitorRemove(":1.5", a2));
  EXPECT_TRUE(InhibitorRemove(":1.9", c));

  // Fills the table from one caller; after that, an add from any caller returns 0.
  for (int i = 0; i < kMaxInhibitors; i++) ASSERT_NE(InhibitorAdd(":1.11"), 0u);
  EXPECT_EQ(InhibitorAdd(":1.12"), 0u) << "a full table";
  EXPECT_EQ(InhibitorAdd(std::string(kMaxBusNameLength, 'x').c_str()), 0u) << "a name too long to keep";
  // Every cookie belonged to :1.11, so dropping it removes exactly kMaxInhibitors and leaves the
  // table empty.
  EXPECT_EQ(InhibitorsDropOwner(":1.11"), kMaxInhibitors);
  EXPECT_EQ(InhibitorCount(), 0);
}

namespace {

// Closing ends the connection on the bus, which is how the service test makes a caller leave;
// unref then drops this reference.
void Close(DBusConnection* bus) {
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
}

// Lets the service handle what came, until `done` or `rounds` of 10 ms.
template <typename Done>
bool Serve(DBusConnection* service, Done done, int rounds = 200) {
  // Each round blocks for up to 10 ms while dispatching. The default 200 rounds give about 2 s.
  // The final done() tells the caller whether the condition came in time.
  for (int i = 0; i < rounds && !done(); i++) dbus_connection_read_write_dispatch(service, 10);
  return done();
}

}  // namespace

TEST(IdleWatcher, ScreenSaverServiceDropsTheCookiesOfACallerThatLeavesTheBus) {
  OwnBus bus;
  // OwnBus runs a private bus daemon, so the test never touches the session's own bus.
  if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon to run a bus of our own";
  InhibitorsClear();
  DBusConnection* service = Win32OpenBus(bus.address.c_str());
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(ScreenSaverServiceStart(service));
  DBusConnection* other = Win32OpenBus(bus.address.c_str());
  // The second connection cannot take the name the first one owns, and its start reports failure.
  EXPECT_FALSE(ScreenSaverServiceStart(other)) << "the name is owned: left alone";

  // A player inhibits and quits without UnInhibit.
  DBusConnection* player = Win32OpenBus(bus.address.c_str());
  // Inhibit goes to both object paths and each call gives one cookie, so two are expected. The
  // replies are never waited for.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver", "Inhibit");
    const char *app = "player", *reason = "playing";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    dbus_connection_send(player, call, nullptr);
    dbus_message_unref(call);
  }
  // Flushing pushes both calls to the daemon before the service is pumped.
  dbus_connection_flush(player);
  EXPECT_TRUE(Serve(service, [] { return InhibitorCount() == 2; }));
  // Someone else's coming and going leaves them be.
  Close(other);
  // About 200 ms of pumping with a condition that never holds lets any notice of `other` leaving
  // be handled before the count is checked.
  Serve(service, [] { return false; }, 20);
  EXPECT_EQ(InhibitorCount(), 2);
  Close(player);
  EXPECT_TRUE(Serve(service, [] { return InhibitorCount() == 0; })) << "the player's cookies stay after it left";
  Close(service);
}

namespace {

// A stand-in logind on a bus of our own, answering BlockInhibited with `blocked`.
class FakeLogind {
 public:
  // Starts the server thread and waits up to 200 × 10 ms for it to claim the name, so the test's
  // calls find it. It goes on even if the name was never claimed.
  explicit FakeLogind(const std::string& address) : address_(address) {
    server_ = std::thread([this] { Serve(); });
    for (int i = 0; i < 200 && !named_; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The server loop checks serving_ after each 10 ms read, so join returns shortly after.
  ~FakeLogind() {
    serving_ = false;
    server_.join();
  }
  // An atomic pointer lets the test thread swap the answer while the server thread reads it. It
  // only ever points at string literals, which outlive the thread.
  std::atomic<const char*> blocked{""};

 private:
  // Runs on its own thread with its own connection to the private bus.
  void Serve() {
    DBusConnection* bus = Win32OpenBus(address_.c_str());
    if (bus == nullptr) return;
    dbus_bus_request_name(bus, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    named_ = true;
    while (serving_) {
      // read_write only moves bytes; each message is then popped and handled here. Only
      // Properties.Get is answered, and other messages are dropped unanswered.
      dbus_connection_read_write(bus, 10);
      while (DBusMessage* call = dbus_connection_pop_message(bus)) {
        if (dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "Get")) Answer(bus, call);
        dbus_message_unref(call);
      }
    }
    Close(bus);
  }
  void Answer(DBusConnection* bus, DBusMessage* call) {
    // The empty defaults keep the strcmp calls valid if the arguments fail to parse.
    const char *interfaceName = "", *property = "";
    dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    // A reply is always sent, but only for the Manager's BlockInhibited property does it carry a
    // value.
    DBusMessage* reply = dbus_message_new_method_return(call);
    if (std::strcmp(interfaceName, "org.freedesktop.login1.Manager") == 0 && std::strcmp(property, "BlockInhibited") == 0) {
      DBusMessageIter arguments, variant;
      dbus_message_iter_init_append(reply, &arguments);
      // The value is wrapped in a variant of signature "s", the form Properties.Get returns.
      dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "s", &variant);
      const char* value = blocked;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
      dbus_message_iter_close_container(&arguments, &variant);
    }
    dbus_connection_send(bus, reply, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(reply);
  }

  std::string address_;
  std::thread server_;
  std::atomic<bool> serving_{true};
  std::atomic<bool> named_{false};
};

}  // namespace

TEST(IdleWatcher, LogindBlocksIdleOnlyWhenItsListHoldsIdle) {
  OwnBus bus;
  if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon to run a bus of our own";
  // Points the system bus at the private one for this test only.
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str());
  // Before FakeLogind exists, nobody owns the name, and the answer is false.
  EXPECT_FALSE(LogindBlocksIdle()) << "no logind on the bus";
  FakeLogind logind(bus.address);
  // True when "idle" is a whole colon-separated entry, whether at the start, in the middle or at
  // the end.
  for (const char* blocked : {"idle", "shutdown:sleep:idle", "idle:handle-lid-switch"}) {
    logind.blocked = blocked;
    EXPECT_TRUE(LogindBlocksIdle()) << blocked;
  }
  // False for an empty list, lists without idle, and words that only contain "idle".
  for (const char* blocked : {"", "sleep", "shutdown:sleep", "idleness", "handle-idle"}) {
    logind.blocked = blocked;
    EXPECT_FALSE(LogindBlocksIdle()) << blocked;
  }
  // An unreachable bus also gives false rather than an error.
  ScopedEnv none("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vesperglen-test-bus");
  EXPECT_FALSE(LogindBlocksIdle());
}

// The system hands the settings down (core/idle_settings.cpp); the watcher takes no stored value.
TEST(IdleWatcher, TakesItsSettingsFromTheHints) {
  ClearHints();
  // With an empty store the defaults are 600 s to idle, no lock, an empty lock command, and
  // starting at login.
  IdleSettings none = IdleSettingsFromHints();
  EXPECT_EQ(none.timeoutSeconds, 600);
  EXPECT_EQ(none.lockSeconds, 0) << "no lock unless asked";
  EXPECT_STREQ(none.lockCommand, "");
  EXPECT_TRUE(none.atLogin);

  // Values set as hints are what the settings carry; "0" and "1" switch atLogin.
  SetHintNumber(kHintIdleTimeout, 120);
  SetHintNumber(kHintLockTimeout, 300);
  SetHint(kHintLockCommand, "swaylock -f -c 000000");
  SetHint(kHintIdleAtLogin, "0");
  IdleSettings given = IdleSettingsFromHints();
  EXPECT_EQ(given.timeoutSeconds, 120);
  EXPECT_EQ(given.lockSeconds, 300);
  EXPECT_STREQ(given.lockCommand, "swaylock -f -c 000000");
  EXPECT_FALSE(given.atLogin);
  SetHint(kHintIdleAtLogin, "1");
  EXPECT_TRUE(IdleSettingsFromHints().atLogin);
  ClearHints();
}

TEST(IdleWatcher, OptionsOfTheWatcher) {
  auto parse = [](std::initializer_list<const char*> arguments) {
    ClearHints();
    return HintsFromCommandLine(int(arguments.size()), arguments.begin());
  };
  // "--no-music" stores 0 under the same music hint the player's options use.
  EXPECT_EQ(parse({"--idle", "--timeout", "3", "--no-music"}), nullptr);
  EXPECT_TRUE(HintFlag(kHintIdle));
  EXPECT_FALSE(HintFlag(kHintAutostart));
  EXPECT_EQ(HintNumber(kHintTimeout, -1), 3);
  EXPECT_EQ(HintNumber(kHintMusic, -1), 0);
  // Without --timeout the hint is absent and the fallback comes back.
  parse({"--idle"});
  EXPECT_EQ(HintNumber(kHintTimeout, -1), -1);
  parse({"-autostart"});
  EXPECT_TRUE(HintFlag(kHintAutostart));
  // "/s" alone does not turn the watcher on.
  parse({"/s"});
  EXPECT_FALSE(HintFlag(kHintIdle));
  // The timeout must be above 0. 86401 is one second more than a day (86400) and is refused.
  for (const char* bad : {"0", "-3", "soon", "86401"}) EXPECT_STREQ(parse({"--idle", "--timeout", bad}), "--timeout") << bad;
  EXPECT_STREQ(parse({"--idle", "--timeout"}), "--timeout");
  ClearHints();
}

TEST(IdleWatcher, OneWatcherASession) {
  TempDir dir;
  // The lock lives in XDG_RUNTIME_DIR and is keyed by WAYLAND_DISPLAY, here a temporary folder and
  // a made-up display.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
  ScopedEnv display("WAYLAND_DISPLAY", "wayland-7");
  // A descriptor of 0 or more means the lock is taken and is held while it stays open;
  // kWatcherLockHeld means another holder has it.
  const int first = TakeWatcherLock();
  ASSERT_GE(first, 0);
  EXPECT_EQ(TakeWatcherLock(), kWatcherLockHeld) << "a second watcher of the same session";
  {
    // A display given by its full path counts as a session of its own.
    ScopedEnv another("WAYLAND_DISPLAY", dir.File("wayland-8").c_str());
    const int other = TakeWatcherLock();
    EXPECT_GE(other, 0) << "another session (a display named by its path)";
    close(other);
  }
  // Closing the first descriptor releases the lock, so the next call takes it again.
  close(first);
  const int again = TakeWatcherLock();
  EXPECT_GE(again, 0) << "the first watcher has ended";
  close(again);
  // With a runtime folder that does not exist, no lock can be made and kNoWatcherLock is returned.
  ScopedEnv gone("XDG_RUNTIME_DIR", dir.File("no-such-folder").c_str());
  EXPECT_EQ(TakeWatcherLock(), kNoWatcherLock);
}
