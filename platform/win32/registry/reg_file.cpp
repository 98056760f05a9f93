#include "platform/win32/registry/reg_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Defined in process.cpp.
std::string Win32ExecutableDir();

ParsedFile userFile, machineFile;

namespace {

// Far more than any settings file holds (16,000 keys take about 1 MB); a larger file is not read,
// so a huge one neither fills memory nor holds up the start.
constexpr off_t kMaxRegFileBytes = off_t(16) << 20;

std::string EnvironmentPath(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A relative name as given, and the absolute one it meant when first seen.
struct ResolvedPath {
  std::string given;
  std::string absolute;
};

ResolvedPath userPath, machinePath;

// Relative names mean the folder the process started in: the saver changes folder before its
// last save, so each name is made absolute once, when first seen.
const std::string& Resolved(ResolvedPath* memo, const std::string& given) {
  if (memo->given == given && !memo->absolute.empty()) return memo->absolute;
  memo->given = given;
  memo->absolute = given;
  if (!given.empty() && given[0] != '/') {
    if (char* folder = getcwd(nullptr, 0)) {
      memo->absolute = std::string(folder) + "/" + given;
      std::free(folder);
    }
  }
  return memo->absolute;
}

}  // namespace

const std::string& UserFilePath() {
  std::string path = EnvironmentPath("VESPERGLEN_REGISTRY");
  if (path.empty()) {
    std::string config = EnvironmentPath("XDG_CONFIG_HOME");
    if (config.empty()) config = EnvironmentPath("HOME") + "/.config";
    path = config + "/vesperglen/registry.reg";
  }
  return Resolved(&userPath, path);
}

// Empty when there is none.
const std::string& MachineFilePath() {
  std::string path = EnvironmentPath("VESPERGLEN_MACHINE_REGISTRY");
  if (path.empty()) {
    std::string exeDir = Win32ExecutableDir();
    const std::string candidates[] = {exeDir + "/share/vesperglen/registry.reg",
                                      exeDir + "/../share/vesperglen/registry.reg",
                                      "/etc/vesperglen/registry.reg"};
    for (const std::string& candidate : candidates) {
      if (FileExists(candidate)) {
        path = candidate;
        break;
      }
    }
  }
  return Resolved(&machinePath, path);
}

namespace {

// A problem with a file is said once, not at every call that meets it: each file remembers the
// last problem said of it, so a file broken anew is said again and nothing grows.
void SayOnce(ParsedFile* parsed, const std::string& path, const std::string& problem) {
  std::string message = path + ": " + problem;
  if (parsed->said == message) return;
  parsed->said = message;
  std::fprintf(stderr, "registry: %s\n", message.c_str());
}

FileStamp StampOf(const struct stat& info) {
  return FileStamp{0, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

FileStamp CurrentStamp(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return FileStamp{errno, 0, 0, 0, {}};
  return StampOf(info);
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.error == b.error && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool ReadAll(int fd, std::string* content) {
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content->append(chunk, size_t(got));
  }
}

RegFile Unusable(const std::string& problem) {
  RegFile file;
  file.state = FileState::Unusable;
  file.problem = problem;
  return file;
}

// Opened without blocking and read only when a regular file: a FIFO or a device at the path must
// neither hang the saver nor be taken for settings.
RegFile LoadRegFile(const std::string& path, FileStamp* stamp) {
  *stamp = FileStamp{ENOENT, 0, 0, 0, {}};
  RegFile file;
  if (path.empty()) return file;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int openErrno = errno;
    *stamp = CurrentStamp(path);
    return openErrno == ENOENT ? file : Unusable(std::strerror(openErrno));
  }
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  bool regular = known && S_ISREG(info.st_mode);
  bool fits = regular && info.st_size <= kMaxRegFileBytes;
  std::string content;
  bool read = fits && ReadAll(fd, &content);
  int readErrno = errno;
  close(fd);
  *stamp = known ? StampOf(info) : CurrentStamp(path);
  if (!regular) return Unusable("not a regular file");
  if (!fits) return Unusable("larger than 16 MB");
  if (!read) return Unusable(std::string("read error: ") + std::strerror(readErrno));
  std::string problem = ParseRegBytes(content, &file);
  if (!problem.empty()) return Unusable(problem);
  file.state = FileState::Loaded;
  return file;
}

}  // namespace

const RegFile& ReadRegFile(const std::string& path, ParsedFile* parsed) {
  if (parsed->filled && parsed->path == path && SameStamp(CurrentStamp(path), parsed->stamp)) {
    return parsed->file;
  }
  parsed->file = LoadRegFile(path, &parsed->stamp);
  parsed->path = path;
  parsed->filled = true;
  if (parsed->file.state == FileState::Unusable) {
    SayOnce(parsed, path, parsed->file.problem + "; ignored and left untouched");
  } else {
    parsed->said.clear();
  }
  return parsed->file;
}

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: through symbolic links (as dotfile managers make them) to their
// final target, so the links stay and the target is updated.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; hop++) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[PATH_MAX];
    ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
    if (length <= 0) break;
    std::string next(target, size_t(length));
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  return current;
}

bool MakeFolders(const std::string& filePath) {
  for (size_t slash = filePath.find('/', 1); slash != std::string::npos;
       slash = filePath.find('/', slash + 1)) {
    std::string folder = filePath.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Made read-only by its user (no write permission for anyone; root's access() would say yes), or
// not this user's to write.
bool IsReadOnly(const std::string& path, const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

// A kill between writing the temporary file and the rename leaves <file>.tmp.<pid> behind. One
// whose process is gone, or that is older than any save takes, is removed.
constexpr time_t kStaleTemporarySeconds = 600;

bool IsStaleTemporary(int folder, const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = name + prefix.size();
  size_t count = std::strspn(digits, "0123456789");
  if (count == 0 || count > 9 || digits[count] != '\0') return false;
  pid_t pid = pid_t(std::atol(digits));
  if (pid == getpid()) return false;
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
  bool gone = kill(pid, 0) != 0 && errno == ESRCH;
  return gone || std::time(nullptr) - info.st_mtime > kStaleTemporarySeconds;
}

void RemoveStaleTemporaries(const std::string& target) {
  DIR* folder = opendir(FolderOf(target).c_str());
  if (folder == nullptr) return;
  std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp.";
  while (dirent* entry = readdir(folder)) {
    if (IsStaleTemporary(dirfd(folder), entry->d_name, prefix)) unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

// The replacement takes the mode and, where this user may give it, the owner of the file it
// replaces; a new file gets 0644 less the umask. A replacement that stays this user's does not
// take set-user or set-group bits meant for another owner.
void KeepModeAndOwner(int fd, bool replacing, const struct stat& old) {
  if (!replacing) return;
  mode_t mode = old.st_mode & 07777;
  bool sameOwner = old.st_uid == geteuid() && old.st_gid == getegid();
  if (!sameOwner && fchown(fd, old.st_uid, old.st_gid) != 0) mode &= 0777;
  fchmod(fd, mode);
}

void SayCannotWrite(const std::string& path, int error) {
  std::fprintf(stderr, "registry: cannot write %s: %s\n", path.c_str(), std::strerror(error));
}

}  // namespace

bool SaveRegFile(ParsedFile* parsed, RegFile file) {
  std::string target = FinalTarget(parsed->path);
  struct stat old;
  bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && IsReadOnly(target, old)) {
    SayOnce(parsed, target, "read-only; the settings are not saved");
    return false;
  }
  if (!MakeFolders(target)) {
    std::fprintf(stderr, "registry: cannot create the folder of %s: %s\n", target.c_str(),
                 std::strerror(errno));
    return false;
  }
  RemoveStaleTemporaries(target);
  std::string temporary = target + ".tmp." + std::to_string(getpid());
  unlink(temporary.c_str());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) KeepModeAndOwner(fd, replacing, old);
  struct stat written;
  bool ok = fd >= 0 && WriteAll(fd, RegBytes(file)) && fsync(fd) == 0 && fstat(fd, &written) == 0;
  int savedErrno = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) {
    file.state = FileState::Loaded;
    parsed->file = std::move(file);
    parsed->stamp = StampOf(written);
    return true;
  }
  if (ok) savedErrno = errno;
  SayCannotWrite(target, savedErrno);
  unlink(temporary.c_str());
  return false;
}
