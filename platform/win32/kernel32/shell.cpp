// ShellExecuteA: "open" hands the file or address to xdg-open. The opener is started with an
// argument vector (no shell, so nothing in the address is interpreted). An intermediate child
// starts it and waits a moment for its verdict: xdg-open missing, or ending at once with an error
// (no browser, no handler for the file), is a failure the caller can report; one still running
// then (a browser in the foreground) counts as opened and is left to init, so no zombie stays.
#include <shellapi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// ShellExecuteA reports success as a value above 32; these are its documented error values.
constexpr ULONG_PTR kFileNotFound = ERROR_FILE_NOT_FOUND;
constexpr ULONG_PTR kOutOfResources = 0;
constexpr ULONG_PTR kNoAssociation = SE_ERR_NOASSOC;
constexpr ULONG_PTR kStarted = 33;

// How long the opener is given to fail before it counts as started.
constexpr int kVerdictWaitMs = 1500;
constexpr int kPollMs = 20;

// The opener's own exit statuses (xdg-open(1)); 127 is exec failing.
constexpr int kOpenerFileMissing = 2;

HINSTANCE Result(ULONG_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

bool IsSchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// "https:", "mailto:", "file:"; a drive letter ("C:") is not a scheme.
bool HasScheme(const char* file) {
  size_t length = 0;
  while (IsSchemeCharacter(file[length])) length++;
  return length >= 2 && file[length] == ':' && std::isalpha(static_cast<unsigned char>(file[0]));
}

// A local file named the Windows way (a folder joined with a backslash) is found by its slashed
// name; an address is passed on as it is.
std::string LocalName(const char* file) {
  std::string name(file);
  if (HasScheme(file)) return name;
  struct stat status;
  if (stat(file, &status) == 0) return name;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// In the intermediate child: starts the opener and says within kVerdictWaitMs what became of it.
[[noreturn]] void StartOpener(char* const* arguments, int verdictPipe) {
  pid_t opener = fork();
  if (opener == 0) {
    execvp(arguments[0], arguments);
    _exit(127);
  }
  unsigned char verdict = opener < 0 ? 255 : 0;
  for (int waited = 0; opener > 0 && waited < kVerdictWaitMs; waited += kPollMs) {
    int status = 0;
    if (waitpid(opener, &status, WNOHANG) == opener) {
      verdict = WIFEXITED(status) ? static_cast<unsigned char>(WEXITSTATUS(status)) : 255;
      break;
    }
    usleep(kPollMs * 1000);
  }
  (void)!write(verdictPipe, &verdict, 1);
  _exit(0);
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT) {
  if (operation && std::strcmp(operation, "open") != 0) return Result(kNoAssociation);
  if (!file || !file[0]) return Result(kFileNotFound);
  std::string name = LocalName(file);
  if (!HasScheme(file) && access(name.c_str(), F_OK) != 0) return Result(kFileNotFound);
  char opener[] = "xdg-open";
  char* arguments[] = {opener, name.data(), nullptr};
  int verdictPipe[2];
  if (pipe2(verdictPipe, O_CLOEXEC) != 0) return Result(kOutOfResources);
  pid_t child = fork();
  if (child == 0) StartOpener(arguments, verdictPipe[1]);
  close(verdictPipe[1]);
  unsigned char verdict = 255;
  bool heard = child > 0 && read(verdictPipe[0], &verdict, 1) == 1;
  close(verdictPipe[0]);
  if (child < 0) return Result(kOutOfResources);
  int status = 0;
  waitpid(child, &status, 0);
  if (!heard) return Result(kOutOfResources);
  if (verdict == 0) return Result(kStarted);
  return Result(verdict == kOpenerFileMissing ? kFileNotFound : kNoAssociation);
}
