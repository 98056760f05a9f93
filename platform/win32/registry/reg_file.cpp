#include "platform/win32/registry/reg_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hints.h"

// Defined in process.cpp.
std::string Win32ExecutableDir();

ParsedFile userFile, machineFile;

namespace {

// Far more than any settings file holds (16,000 keys take about 1 MB); a larger file is not read,
// so a huge one neither fills memory nor holds up the start.
constexpr off_t kMaxRegFileBytes = off_t(16) << 20;

std::string HintPath(const char* name) {
  const char* value = HintText(name);
  return value != nullptr ? value : "";
}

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
  std::string path = HintPath("VESPERGLEN_REGISTRY");
  if (path.empty()) {
    std::string config = EnvironmentPath("XDG_CONFIG_HOME");
    if (config.empty()) config = EnvironmentPath("HOME") + "/.config";
    path = config + "/vesperglen/registry.reg";
  }
  return Resolved(&userPath, path);
}

// Empty when there is none.
const std::string& MachineFilePath() {
  std::string path = HintPath("VESPERGLEN_MACHINE_REGISTRY");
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

// A kill between writing the temporary file and the rename leaves <file>.tmp.<pid>.<salt> behind
// (<file>.tmp.<pid> from older versions). One whose process is gone, or that is older than any
// save takes, is removed.
constexpr time_t kStaleTemporarySeconds = 600;

bool IsStaleTemporary(int folder, const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = name + prefix.size();
  size_t count = std::strspn(digits, "0123456789");
  if (count == 0 || count > 9) return false;
  const char* salt = digits + count;
  if (*salt == '.' && std::strspn(salt + 1, "0123456789abcdef") == 16) salt += 17;
  if (*salt != '\0') return false;
  pid_t pid = pid_t(std::atol(digits));
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
  bool old = std::time(nullptr) - info.st_mtime > kStaleTemporarySeconds;
  if (pid == getpid()) return old;
  bool gone = kill(pid, 0) != 0 && errno == ESRCH;
  return gone || old;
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

// Savers in separate PID namespaces may share a pid, so the name carries random bits too.
int CreateTemporary(const std::string& target, std::string* name) {
  for (int attempt = 0; attempt < 8; attempt++) {
    uint64_t salt = 0;
    if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != ssize_t(sizeof salt)) {
      timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      salt = uint64_t(now.tv_sec) * 1000000007u ^ uint64_t(now.tv_nsec) ^ uint64_t(attempt) << 60;
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp.%d.%016llx", int(getpid()), static_cast<unsigned long long>(salt));
    *name = target + suffix;
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A file bind-mounted on its own cannot be renamed over (EBUSY), nor can a file in a folder this
// user may not write (EACCES, EPERM) or one on another mount (EXDEV).
bool RenameImpossible(int error) {
  return error == EBUSY || error == EACCES || error == EPERM || error == EXDEV;
}

// The space is taken first, so a full disk leaves the old contents whole; the new ones are then
// written over them, flushed, cut to their length and flushed again.
bool WriteInPlace(const std::string& target, const std::string& bytes, struct stat* written) {
  int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int reserve = posix_fallocate(fd, 0, off_t(bytes.size()));
  bool ok = (reserve == 0 || reserve == EOPNOTSUPP || reserve == EINVAL) && WriteAll(fd, bytes) &&
            ftruncate(fd, off_t(bytes.size())) == 0 && fsync(fd) == 0 && fstat(fd, written) == 0;
  if (reserve != 0 && reserve != EOPNOTSUPP && reserve != EINVAL) errno = reserve;
  int savedErrno = errno;
  if (close(fd) != 0 && ok) return false;
  errno = savedErrno;
  return ok;
}

void SayNotAtomic(const std::string& target, int error) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "registry: %s cannot be replaced (%s); saved in place, not atomically\n",
               target.c_str(), std::strerror(error));
}

// The bytes a save writes: what the reader takes back whole, within its size limit, as the same
// keys and values. Long hex data stays on one line when wrapping would pass the limit.
LSTATUS StorableBytes(const RegFile& file, std::string* bytes) {
  *bytes = RegBytes(file, RegLayout::Wrapped);
  if (off_t(bytes->size()) > kMaxRegFileBytes) *bytes = RegBytes(file, RegLayout::OneLine);
  if (off_t(bytes->size()) > kMaxRegFileBytes) return ERROR_NOT_ENOUGH_QUOTA;
  RegFile readBack;
  if (!ParseRegBytes(*bytes, &readBack).empty() || !SameRegContent(readBack, file)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// Through a temporary file and a rename; 0 when done, else the errno, with the temporary gone.
int ReplaceByRename(const std::string& target, const std::string& bytes, bool replacing,
                    const struct stat& old, struct stat* written) {
  RemoveStaleTemporaries(target);
  std::string temporary;
  int fd = CreateTemporary(target, &temporary);
  if (fd < 0) return errno;
  KeepModeAndOwner(fd, replacing, old);
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0 && fstat(fd, written) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) error = errno;
  if (error == 0 && regRename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

bool SameValue(const RegValue& a, const RegValue& b) { return a.type == b.type && a.data == b.data; }

const RegValue* FindNamedValue(const RegKey* key, const std::string& name) {
  if (key == nullptr) return nullptr;
  for (const RegValue& value : key->values) {
    if (SameRegName(value.name, name)) return &value;
  }
  return nullptr;
}

void SetValue(RegKey* key, const RegValue& value) {
  for (RegValue& held : key->values) {
    if (SameRegName(held.name, value.name)) {
      held = value;
      return;
    }
  }
  key->values.push_back(value);
}

void RemoveValue(RegKey* key, const std::string& name) {
  for (size_t i = 0; i < key->values.size(); i++) {
    if (SameRegName(key->values[i].name, name)) key->values.erase(key->values.begin() + ptrdiff_t(i--));
  }
}

bool KeyChanged(const RegKey& mine, const RegKey& base) {
  if (mine.values.size() != base.values.size()) return true;
  for (const RegValue& value : mine.values) {
    const RegValue* before = FindNamedValue(&base, value.name);
    if (before == nullptr || !SameValue(*before, value)) return true;
  }
  return false;
}

// What this saver changed of the file as it read it (`base` -> `mine`), laid over the file as
// another saver left it since: keys and values added, changed or removed here win; the rest stays
// as the other saver wrote it.
void LayChangesOver(const RegFile& base, const RegFile& mine, RegFile* theirs) {
  for (const RegKey& key : base.keys) {
    if (FindRegKey(mine, key.path) != nullptr) continue;
    for (size_t i = 0; i < theirs->keys.size(); i++) {
      if (SameRegName(theirs->keys[i].path, key.path)) theirs->keys.erase(theirs->keys.begin() + ptrdiff_t(i--));
    }
  }
  for (const RegKey& key : mine.keys) {
    const RegKey* before = FindRegKey(base, key.path);
    RegKey* after = FindRegKey(theirs, key.path);
    if (after == nullptr) {
      // A key the other saver removed comes back only where this one changed it.
      if (before == nullptr || KeyChanged(key, *before)) theirs->keys.push_back(key);
      continue;
    }
    for (const RegValue& value : key.values) {
      const RegValue* old = FindNamedValue(before, value.name);
      if (old == nullptr || !SameValue(*old, value)) SetValue(after, value);
    }
    if (before == nullptr) continue;
    for (const RegValue& value : before->values) {
      if (FindNamedValue(&key, value.name) == nullptr) RemoveValue(after, value.name);
    }
  }
}

// Savers take turns from their look at the file to its replacement. The lock is held on the
// file's folder, in which every save replaces the file, so no lock file is left behind; where the
// folder cannot be locked the save goes on unlocked.
struct FolderLock {
  explicit FolderLock(const std::string& target)
      : fd(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd >= 0) close(fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int fd;
};

// The file as it is now, with this saver's changes: false when it has become unusable.
bool TakeInOtherSaves(ParsedFile* parsed, RegFile* file) {
  if (parsed->filled && SameStamp(CurrentStamp(parsed->path), parsed->stamp)) return true;
  FileStamp stamp;
  RegFile current = LoadRegFile(parsed->path, &stamp);
  if (current.state == FileState::Unusable) {
    SayOnce(parsed, parsed->path, current.problem + "; ignored and left untouched");
    return false;
  }
  LayChangesOver(parsed->filled ? parsed->file : RegFile{}, *file, &current);
  *file = std::move(current);
  return true;
}

}  // namespace

int (*regRename)(const char* from, const char* to) = std::rename;

LSTATUS SaveRegFile(ParsedFile* parsed, RegFile file) {
  std::string target = FinalTarget(parsed->path);
  if (!MakeFolders(target)) {
    std::fprintf(stderr, "registry: cannot create the folder of %s: %s\n", target.c_str(),
                 std::strerror(errno));
    return ERROR_ACCESS_DENIED;
  }
  FolderLock lock(target);
  struct stat old;
  bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && IsReadOnly(target, old)) {
    SayOnce(parsed, target, "read-only; the settings are not saved");
    return ERROR_ACCESS_DENIED;
  }
  if (!TakeInOtherSaves(parsed, &file)) return ERROR_ACCESS_DENIED;
  std::string bytes;
  LSTATUS status = StorableBytes(file, &bytes);
  if (status == ERROR_NOT_ENOUGH_QUOTA) {
    std::fprintf(stderr, "registry: %s would grow larger than 16 MB; the change is not saved\n", target.c_str());
  }
  if (status != ERROR_SUCCESS) return status;
  struct stat written;
  int error = ReplaceByRename(target, bytes, replacing, old, &written);
  if (error != 0 && replacing && RenameImpossible(error)) {
    if (!WriteInPlace(target, bytes, &written)) {
      SayCannotWrite(target, errno);
      return ERROR_ACCESS_DENIED;
    }
    SayNotAtomic(target, error);
    error = 0;
  }
  if (error != 0) {
    SayCannotWrite(target, error);
    return ERROR_ACCESS_DENIED;
  }
  file.state = FileState::Loaded;
  parsed->file = std::move(file);
  parsed->stamp = StampOf(written);
  return ERROR_SUCCESS;
}
