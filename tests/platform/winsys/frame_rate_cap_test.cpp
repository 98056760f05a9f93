// The frame-rate cap: where it comes from (--max-fps, the registry value "maxfps", the battery),
// the rate it holds presents to, the grid frames are due on, and the battery read from UPower's
// reply.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/settings.h"
#include "hints.h"
#include "platform/winsys/frame_pacing.h"
#include "platform/win32/kernel32/power_reply.h"
#include "support/own_bus.h"
#include "support/temp_files.h"

namespace {

// What UPower answers to Properties.Get: one variant.
DBusMessage* Reply(int type, const void* value) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.UPower", "/org/freedesktop/UPower",
                                                   "org.freedesktop.DBus.Properties", "Get");
  // The reply built from this call takes the call's serial as the serial it answers, so the call
  // is given one before the reply is made.
  dbus_message_set_serial(call, 1);
  DBusMessage* reply = dbus_message_new_method_return(call);
  dbus_message_unref(call);
  DBusMessageIter arguments, variant;
  dbus_message_iter_init_append(reply, &arguments);
  // The variant's signature is the one type code followed by a terminator, so DBUS_TYPE_BOOLEAN
  // gives the one-letter signature "b".
  const char signature[2] = {char(type), '\0'};
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&arguments, &variant);
  return reply;
}

// Takes ownership of the reply: it is read first and released after, and a null pointer stands for
// a call that got no reply.
BYTE AcLineOf(DBusMessage* reply) {
  BYTE line = Win32AcLineFromReply(reply);
  if (reply != nullptr) dbus_message_unref(reply);
  return line;
}

}  // namespace

TEST(FrameRateCap, TheUsersCapWinsThenTheBatterysThenTheRefreshRate) {
  // The order is the user's cap, then the battery's 30, then none. A user cap of 0 means none: off
  // battery the rate is 0, and on battery it becomes 30 with the battery flag set.
  EXPECT_EQ(WinsysChooseFrameRateCap(0, false).rate, 0);
  FrameRateCap battery = WinsysChooseFrameRateCap(0, true);
  EXPECT_EQ(battery.rate, 30);
  EXPECT_TRUE(battery.battery);
  FrameRateCap own = WinsysChooseFrameRateCap(45, true);
  EXPECT_EQ(own.rate, 45) << "a cap of the user's own stands on battery too";
  EXPECT_FALSE(own.battery);
  EXPECT_EQ(WinsysChooseFrameRateCap(75, false).rate, 75);

  // The paced rate is the refresh rate lowered to the cap, and a cap of 0 leaves the refresh rate.
  // For example, 144 Hz with a cap of 30 gives 30, and 24 Hz with a cap of 30 stays 24.
  EXPECT_EQ(WinsysPacedFrameRate(60, FrameRateCap{0, false}), 60);
  EXPECT_EQ(WinsysPacedFrameRate(144, FrameRateCap{30, true}), 30);
  EXPECT_EQ(WinsysPacedFrameRate(60, FrameRateCap{75, false}), 60) << "never past the refresh rate";
  EXPECT_EQ(WinsysPacedFrameRate(24, FrameRateCap{30, true}), 24);
  EXPECT_EQ(WinsysPacedFrameRate(0, FrameRateCap{0, false}), 60) << "an unknown refresh rate counts as 60";
}

TEST(FrameRateCap, FramesAreDueOnAGridAndALateOneRestartsItWithoutAHurry) {
  const uint64_t period = 1000;
  uint64_t next = 0;
  // With the due time at 0, the frame is shown at once and the grid starts one period after it:
  // 5000 + 1000 = 6000.
  EXPECT_EQ(WinsysFrameWait(5000, period, &next), 0u) << "the first frame is shown at once";
  EXPECT_EQ(next, 6000u);
  // Frames drawn in 300 ticks wait out the rest of their period; an early wake keeps the grid.
  EXPECT_EQ(WinsysFrameWait(5300, period, &next), 700u);
  EXPECT_EQ(next, 7000u);
  // The due time is 7000, so the wait is 7000 - 6990 = 10. The next due time steps on the grid
  // from the old due time, not from now.
  EXPECT_EQ(WinsysFrameWait(6990, period, &next), 10u);
  EXPECT_EQ(next, 8000u);
  // A frame 2.5 periods late is shown at once and the next comes a whole period after it, not
  // in a burst of the frames missed.
  EXPECT_EQ(WinsysFrameWait(10500, period, &next), 0u);
  // The late frame restarts the grid from itself: 10500 + 1000 = 11500.
  EXPECT_EQ(next, 11500u);
  EXPECT_EQ(WinsysFrameWait(10600, period, &next), 900u);
  // A due time far ahead (a faster rate before, or the counter moved back) is not waited for.
  next = 50000;
  // A due time of 50000 lies more than a period past now, 12000. It is dropped and the grid
  // restarts at 12000 + 1000.
  EXPECT_EQ(WinsysFrameWait(12000, period, &next), 0u);
  EXPECT_EQ(next, 13000u);
  // Frames drawn and shown within one 60 Hz refresh, capped at 30 a second: one a period.
  uint64_t now = 0, waited = 0;
  next = 0;
  for (int frame = 0; frame < 55; ++frame) {
    // Only the first frame skips its wait. Each later frame waits out the 16666 ticks left of its
    // 33333-tick period, so the loop ends at 54 × 33333 + 16667, inside the tolerance of one
    // period.
    const uint64_t wait = WinsysFrameWait(now, 33333, &next);
    waited += wait;
    now += wait + 16667;  // drawn and shown in one refresh
  }
  EXPECT_NEAR(double(now), 55 * 33333.0, 33333.0);
}

TEST(FrameRateCap, OnBatteryIsReadFromUPowersReplyAndAnythingElseIsMains) {
  dbus_bool_t yes = TRUE, no = FALSE;
  // A true OnBattery means the AC line is offline, and a false one means it is online.
  EXPECT_EQ(AcLineOf(Reply(DBUS_TYPE_BOOLEAN, &yes)), AC_LINE_OFFLINE);
  EXPECT_EQ(AcLineOf(Reply(DBUS_TYPE_BOOLEAN, &no)), AC_LINE_ONLINE);
  const char* text = "yes";
  EXPECT_EQ(AcLineOf(Reply(DBUS_TYPE_STRING, &text)), AC_LINE_UNKNOWN) << "another shape";
  EXPECT_EQ(AcLineOf(nullptr), AC_LINE_UNKNOWN) << "no reply within the time";
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.UPower", "/org/freedesktop/UPower",
                                                   "org.freedesktop.DBus.Properties", "Get");
  dbus_message_set_serial(call, 1);
  // An error reply in place of the variant is also read as unknown.
  DBusMessage* error = dbus_message_new_error(call, "org.freedesktop.DBus.Error.ServiceUnknown",
                                              "The name org.freedesktop.UPower was not provided");
  dbus_message_unref(call);
  EXPECT_EQ(AcLineOf(error), AC_LINE_UNKNOWN) << "no UPower on the bus";

  // No system bus at all: the call works and knows nothing.
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vesperglen-test-bus");
  SYSTEM_POWER_STATUS status{};
  // The call still succeeds with no reachable bus, and only the AC line status is unknown.
  ASSERT_TRUE(GetSystemPowerStatus(&status));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
  EXPECT_EQ(WinsysFrameRateCap().rate, 0) << "unknown counts as mains";
}

TEST(FrameRateCap, MaxFpsComesFromTheCommandLineElseTheRegistry) {
  TempDir dir;
  CurrentDirGuard keepCurrentDir;
  // The bus points nowhere, so the battery reads as unknown, counts as mains, and adds no cap of
  // its own to the ones read here.
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vesperglen-test-bus");
  ScopedEnv user("VESPERGLEN_REGISTRY", dir.File("user.reg").c_str());
  ScopedEnv machine("VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str());
  WriteTextFile(dir.File("links.txt"), "link1=vesperglen.html\r\n");
  const std::string key = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"
                          "\"dir\"=\"" + dir.Path() + "\"\n";
  // The key path is built and earlier hints are cleared before any LoadSettings, so only this
  // test's registry files and arguments decide the cap.
  BuildSettingsKeyPath();
  ClearHints();
  // The dword 0x18 is 24, stored in the machine registry file only.
  WriteTextFile(dir.File("machine.reg"), key + "\"maxfps\"=dword:00000018\n");
  LoadSettings();
  EXPECT_EQ(WinsysFrameRateCap().rate, 24) << "without a settings record too";
  WriteTextFile(dir.File("user.reg"), key + "\"maxfps\"=\"40\"\n");
  LoadSettings();
  EXPECT_EQ(WinsysFrameRateCap().rate, 40) << "the user's value before the machine's, as text too";
  // A command-line "0" gives no cap even though the user registry holds 40. A value given by
  // --max-fps stands over the registry, including zero.
  for (auto [given, cap] : {std::pair<const char*, int>{"15", 15}, {"0", 0}}) {
    const char* arguments[] = {"--max-fps", given};
    // A null result is what this test requires of an accepted argument list.
    ASSERT_EQ(HintsFromCommandLine(2, arguments), nullptr);
    LoadSettings();
    EXPECT_EQ(WinsysFrameRateCap().rate, cap) << "--max-fps " << given;
  }
  ClearHints();
  WriteTextFile(dir.File("user.reg"), key + "\"maxfps\"=\"fast\"\n");
  LoadSettings();
  // The user's value "fast" gives no cap, rather than falling back to the machine's 24.
  EXPECT_EQ(WinsysFrameRateCap().rate, 0) << "not a number: no cap";
  ClearHints();
}

namespace {

// A bus of our own (dbus-daemon) with a stand-in UPower on it that answers "OnBattery".
class FakeUPowerBus : public OwnBus {
 public:
  // The server thread must be joined before the object and its connection state go away.
  ~FakeUPowerBus() { StopService(); }

  void StartService() {
    serving = true;
    server = std::thread([this] { Serve(); });
    // The name is owned once the service has asked for it.
    for (int i = 0; i < 200 && !named; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void StopService() {
    serving = false;
    if (server.joinable()) server.join();
  }

  // Read on each Get, so a change from the test thread shows in the next reply.
  std::atomic<bool> onBattery{true};

 private:
  void Serve() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    // If the connection or registration fails, the thread ends without setting named, and
    // StartService waits out its full limit.
    if (bus == nullptr || !dbus_bus_register(bus, &error)) return;
    dbus_bus_request_name(bus, "org.freedesktop.UPower", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    // Set even when the name request fails, so StartService stops waiting either way.
    named = true;
    while (serving) {
      // A 20 ms timeout bounds how long StopService waits after serving is cleared.
      dbus_connection_read_write(bus, 20);
      while (DBusMessage* message = dbus_connection_pop_message(bus)) {
        if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) Answer(bus, message);
        dbus_message_unref(message);
      }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    dbus_error_free(&error);
  }
  void Answer(DBusConnection* bus, DBusMessage* call) {
    const char *interfaceName = "", *property = "";
    // If the arguments do not parse, both names stay empty and the call gets the error reply.
    dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_STRING, &property,
                          DBUS_TYPE_INVALID);
    DBusMessage* reply = nullptr;
    // Only the OnBattery property of the UPower interface at the UPower path gets a boolean
    // variant. Every other Get gets InvalidArgs.
    if (std::strcmp(interfaceName, "org.freedesktop.UPower") == 0 && std::strcmp(property, "OnBattery") == 0 &&
        std::strcmp(dbus_message_get_path(call), "/org/freedesktop/UPower") == 0) {
      reply = dbus_message_new_method_return(call);
      DBusMessageIter arguments, variant;
      dbus_message_iter_init_append(reply, &arguments);
      dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "b", &variant);
      dbus_bool_t value = onBattery ? TRUE : FALSE;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
      dbus_message_iter_close_container(&arguments, &variant);
    } else {
      reply = dbus_message_new_error(call, "org.freedesktop.DBus.Error.InvalidArgs", "no such property");
    }
    dbus_connection_send(bus, reply, nullptr);
    // Flushed before the reply is released, so the answer leaves at once rather than at the next
    // read_write.
    dbus_connection_flush(bus);
    dbus_message_unref(reply);
  }

  std::thread server;
  std::atomic<bool> serving{false};
  std::atomic<bool> named{false};
};

}  // namespace

TEST(FrameRateCap, GetSystemPowerStatusAsksUPowerOnTheSystemBus) {
  FakeUPowerBus bus;
  if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon to run a bus of our own";
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str());
  SYSTEM_POWER_STATUS status{};
  ASSERT_TRUE(GetSystemPowerStatus(&status));
  // The name is not yet owned on this bus, so the status is unknown rather than a failure.
  EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN) << "a bus without UPower";
  bus.StartService();
  ASSERT_TRUE(GetSystemPowerStatus(&status));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
  // The flag is atomic because the server thread reads it when it builds each reply.
  bus.onBattery = false;
  ASSERT_TRUE(GetSystemPowerStatus(&status));
  EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
}
