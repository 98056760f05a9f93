// The saver runs as a child, `vesperglen /s`: the watcher itself loads no scene, no textures and
// no device, so it stays small while it waits, and everything the saver took goes with the child.
// Its end is seen through a pidfd in the watcher's poll.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/idle/idle_internal.h"

namespace {

constexpr int kMaxArguments = 64;

pid_t saverPid = 0;
int saverFd = -1;

void Forget() {
  if (saverFd >= 0) close(saverFd);
  saverFd = -1;
  saverPid = 0;
}

int OpenPidFd(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

bool SaverStart(const char* const* arguments) {
  if (saverPid != 0) {
    // One still ending from before: it goes now.
    kill(saverPid, SIGKILL);
    waitpid(saverPid, nullptr, 0);
    Forget();
  }
  const char* argv[kMaxArguments + 2] = {"vesperglen"};
  int count = 1;
  for (int i = 0; arguments[i] != nullptr && count < kMaxArguments; i++) argv[count++] = arguments[i];
  argv[count] = "/s";
  // By its own name, so the saver is "vesperglen" in the process list, not "exe".
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return false;
  program[length] = '\0';
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execv(program, const_cast<char* const*>(argv));
    _exit(127);
  }
  saverPid = pid;
  saverFd = OpenPidFd(pid);
  return true;
}

void SaverEnd() {
  if (saverPid != 0) kill(saverPid, SIGTERM);
}

bool SaverRunning() { return saverPid != 0; }

int SaverFd() { return saverFd; }

bool SaverReap() {
  if (saverPid == 0 || waitpid(saverPid, nullptr, WNOHANG) != saverPid) return false;
  Forget();
  return true;
}

// The command runs in a grandchild, so no child is left to reap; the watcher does not wait for it.
void RunLockCommand(const char* command) {
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    if (fork() == 0) {
      if (command[0] != '\0') execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
      else execlp("loginctl", "loginctl", "lock-session", static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}
