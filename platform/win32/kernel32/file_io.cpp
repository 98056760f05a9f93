// The runtime library's low-level file input over POSIX descriptors.
#include <io.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
int OpenWithoutWaiting(const char* path) {
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int OpenByWindowsName(const char* path) {
  const int file = OpenWithoutWaiting(path);
  // Only a missing file whose name holds a backslash gets a second try, with each backslash turned
  // into '/', so "data\a.pak" is retried as "data/a.pak".
  if (file >= 0 || errno != ENOENT || std::strchr(path, '\\') == nullptr) return file;
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return OpenWithoutWaiting(slashed.c_str());
}

}  // namespace

int _open(const char* path, int flags) {
  // Only read-only opens pass; _O_BINARY is masked off, and any other flag fails with EINVAL.
  if (path == nullptr || (flags & ~_O_BINARY) != _O_RDONLY) {
    errno = EINVAL;
    return -1;
  }
  const int file = OpenByWindowsName(path);
  if (file < 0) return -1;
  struct stat info;
  // Only regular files are kept. O_NONBLOCK is cleared so later reads block as usual. Any failure
  // closes the descriptor and reports EACCES.
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(file);
    errno = EACCES;
    return -1;
  }
  return file;
}

int _read(int file, void* buffer, unsigned count) {
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;  // the result must fit an int
  ssize_t got;
  do {
    got = read(file, buffer, count);
  } while (got < 0 && errno == EINTR);
  return static_cast<int>(got);
}

int _close(int file) { return close(file); }

int64_t _lseeki64(int file, int64_t offset, int origin) { return lseek(file, off_t(offset), origin); }

int64_t _filelengthi64(int file) {
  struct stat info;
  return fstat(file, &info) == 0 ? int64_t(info.st_size) : -1;
}
