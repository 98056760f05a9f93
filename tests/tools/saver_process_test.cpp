// The saver as its hosts run it: a process of its own, ended by signals.
#if defined(VG_CONTENT_TOOL) && defined(VG_PROGRAM)
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "generated_content.h"
#include "support/temp_files.h"

namespace {

constexpr int kPatienceMs = 60000;  // for a loaded machine and the sanitized build

class SaverProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    content = GeneratedContent();
    ASSERT_FALSE(content.empty()) << "the generator failed";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (traceFd >= 0) close(traceFd);
  }

  // Starts `vesperglen /s` headless with the start-up trace on a pipe.
  void Start() {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("VESPERGLEN_TRACE", "1", 1);
      setenv("VESPERGLEN_FRAME_MS", "20", 1);
      setenv("VESPERGLEN_REGISTRY", registry.File("registry.reg").c_str(), 1);
      setenv("VESPERGLEN_MACHINE_REGISTRY", (content / "registry.reg").c_str(), 1);
      execl(VG_PROGRAM, VG_PROGRAM, "/s", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    traceFd = fds[0];
  }

  // Reads the trace until a line holds `text`; false at the end of the output or after the
  // patience runs out.
  bool WaitForTrace(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (trace.find(text) == std::string::npos) {
      pollfd readable = {traceFd, POLLIN, 0};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0) return false;
      char buffer[4096];
      ssize_t got = read(traceFd, buffer, sizeof buffer);
      if (got <= 0) return false;
      trace.append(buffer, size_t(got));
    }
    return true;
  }

  // The wait status once the process ends, or -1 when it runs past the patience.
  int WaitForEnd() {
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return status;
      }
      usleep(10000);
    }
    return -1;
  }

  std::filesystem::path content;
  TempDir registry;
  pid_t pid = -1;
  int traceFd = -1;
  std::string trace;
};

// A terminal or session that closes sends SIGHUP: the run ends as on SIGTERM, settings saved.
TEST_F(SaverProcess, HangUpEndsTheRunAsTerminateDoesAndSavesTheSettings) {
  for (int signal : {SIGTERM, SIGHUP}) {
    std::filesystem::remove(registry.File("registry.reg"));
    trace.clear();
    Start();
    ASSERT_TRUE(WaitForTrace("first scene frame presented")) << trace;
    kill(pid, signal);
    int status = WaitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status)) << "signal " << signal;
    std::ifstream saved(registry.File("registry.reg"));
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("\"settings\"=hex:")) << "signal " << signal;
    close(traceFd);
    traceFd = -1;
  }
}

}  // namespace
#endif
