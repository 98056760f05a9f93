// The saver as its hosts run it: a process of its own, ended by signals.
#if defined(VG_CONTENT_TOOL) && defined(VG_PROGRAM)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  }

  // Starts `vesperglen /s` headless, capturing its first scene frame (present 1).
  void Start() {
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("VESPERGLEN_FRAME_MS", "20", 1);
      setenv("VESPERGLEN_CAPTURE", work.File("frames").c_str(), 1);
      setenv("VESPERGLEN_CAPTURE_EVERY", "1000000", 1);
      setenv("VESPERGLEN_REGISTRY", work.File("registry.reg").c_str(), 1);
      setenv("VESPERGLEN_MACHINE_REGISTRY", (content / "registry.reg").c_str(), 1);
      execl(VG_PROGRAM, VG_PROGRAM, "/s", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // True once the run shows frames: frame 0 is captured right before the first present.
  bool WaitForFrames() {
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
      if (std::filesystem::exists(work.File("frames/frame_000000.png"))) return true;
      usleep(10000);
    }
    return false;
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
  TempDir work;
  pid_t pid = -1;
};

// A terminal or session that closes sends SIGHUP: the run ends as on SIGTERM, settings saved.
TEST_F(SaverProcess, HangUpEndsTheRunAsTerminateDoesAndSavesTheSettings) {
  for (int signal : {SIGTERM, SIGHUP}) {
    std::filesystem::remove_all(work.File("frames"));
    std::filesystem::remove(work.File("registry.reg"));
    Start();
    ASSERT_TRUE(WaitForFrames());
    kill(pid, signal);
    int status = WaitForEnd();
    ASSERT_NE(-1, status) << "signal " << signal << ": still running";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status)) << "signal " << signal;
    std::ifstream saved(work.File("registry.reg"));
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("\"settings\"=hex:")) << "signal " << signal;
  }
}

}  // namespace
#endif
