// The idle watcher as the autostart entry and a user start it, where it ends at once: it needs no
// install folder or content for that, and started at login it says nothing where it steps aside.
#if defined(VG_PROGRAM)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_files.h"

namespace {

struct Outcome {
  int status;  // the exit status; -1 when the watcher did not end by itself
  std::string said;  // stdout and stderr
};

// Runs `vesperglen OPTION` in an empty folder with `wayland` as WAYLAND_DISPLAY (unset when null)
// and the user's settings file holding `settings`.
Outcome RunWatcher(const char* option, const char* wayland, const std::string& settings) {
  TempDir dir;
  WriteTextFile(dir.File("user.reg"), settings);
  const std::string output = dir.File("output");
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    if (wayland != nullptr) setenv("WAYLAND_DISPLAY", wayland, 1);
    else unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("VESPERGLEN_REGISTRY", "user.reg", 1);
    setenv("VESPERGLEN_MACHINE_REGISTRY", "machine.reg", 1);
    execl(VG_PROGRAM, VG_PROGRAM, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 30000 && waitpid(pid, &status, WNOHANG) == 0; waited += 10) usleep(10000);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {-1, ReadTextFile(output)};
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTextFile(output)};
}

const char kKey[] = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n";

}  // namespace

TEST(IdleWatcherProcess, StartedAtLoginStepsAsideSayingNothing) {
  // Outside Wayland before any settings are read: even a broken settings file is not said.
  Outcome outside = RunWatcher("--autostart", nullptr, "not a settings file\n");
  EXPECT_EQ(outside.status, 0);
  EXPECT_EQ(outside.said, "");
  Outcome off = RunWatcher("--autostart", "wayland-vesperglen-test", std::string(kKey) + "\"idleatlogin\"=dword:00000000\n");
  EXPECT_EQ(off.status, 0) << "switched off";
  EXPECT_EQ(off.said, "");
}

TEST(IdleWatcherProcess, StartedByTheUserOutsideWaylandSaysWhy) {
  Outcome run = RunWatcher("--idle", nullptr, kKey);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said, "vesperglen: --idle watches a Wayland session, and WAYLAND_DISPLAY is not set\n");
}
#endif
