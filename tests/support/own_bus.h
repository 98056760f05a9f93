// A session bus of our own (dbus-daemon) for the tests that talk to stand-in services, so that
// they never touch the machine's buses; not Running() where dbus-daemon is missing.
#pragma once
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class OwnBus {
 public:
  OwnBus() {
    FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (daemon == nullptr) return;
    char line[512] = {};
    if (std::fgets(line, sizeof line, daemon) != nullptr) address = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, daemon) != nullptr) daemonPid = std::atoi(line);
    pclose(daemon);
  }
  ~OwnBus() {
    if (daemonPid > 0) kill(daemonPid, SIGTERM);
  }
  OwnBus(const OwnBus&) = delete;
  OwnBus& operator=(const OwnBus&) = delete;
  bool Running() const { return !address.empty() && daemonPid > 0; }
  std::string address;

 private:
  int daemonPid = 0;
};
