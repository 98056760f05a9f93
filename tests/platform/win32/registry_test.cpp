/*
 * Exercises the Win32 registry calls against REGEDIT-style text files named by
 * VESPERGLEN_REGISTRY, the user's file that saves write, and VESPERGLEN_MACHINE_REGISTRY, a file
 * whose HKEY_LOCAL_MACHINE keys are read and that saves leave unchanged. The fixture points both
 * variables into its TempDir, and its helpers wrap create, set and query calls on one fixed key.
 * Tests write the files directly, then check return codes, what reaches stderr and the exact bytes
 * left on disk. A few tests go below the Win32 calls, using ReadRegFile, FindRegKey and
 * SaveRegFile, or swapping the rename function through regRename.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/registry/reg_file.h"
#include "support/odd_files.h"
#include "support/temp_files.h"

namespace {

// The key all helpers use. kKeyLine is the same path written as a section header under
// HKEY_LOCAL_MACHINE, so file text built from it is what the helpers find.
const char kPath[] = "software\\quarvix\\screensavers\\Vesperglen";
const char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]";

// regedit's own export: UTF-16LE behind a byte-order mark.
std::string Utf16File(const std::u16string& text) {
  // Each UTF-16 unit is written low byte first: u'A' (0x41) becomes 0x41, 0x00. A character beyond
  // the basic plane arrives as two units and is written as two pairs.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

// The text of such a file, or "<no BOM>".
std::u16string Utf16Text(const std::string& bytes) {
  // compare on a string shorter than two bytes compares what is there and fails instead of
  // throwing. The loop's i + 1 < size drops a trailing odd byte.
  if (bytes.compare(0, 2, "\xFF\xFE") != 0) return u"<no BOM>";
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // The uint8_t casts stop bytes of 0x80 and above from sign-extending. The shift binds tighter
    // than |, so the second byte becomes the high half.
    text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  }
  return text;
}

mode_t ModeOf(const std::string& path) {
  struct stat info = {};
  // The stat result is not checked: for a missing path info stays zeroed and ModeOf returns 0. The
  // 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class RegistryTest : public ::testing::Test {
 protected:
  // The user file sits in a config/vesperglen subfolder that SetUp does not create; tests that
  // need the folder make it themselves or go through WriteUser. The environment holders are built
  // here, after user is known, and are destroyed with the fixture.
  void SetUp() override {
    user = dir.File("config/vesperglen/registry.reg");
    userEnv = std::make_unique<ScopedEnv>("VESPERGLEN_REGISTRY", user.c_str());
    machineEnv =
        std::make_unique<ScopedEnv>("VESPERGLEN_MACHINE_REGISTRY", dir.File("machine.reg").c_str());
  }
  // A failed open is recorded through EXPECT, and the key comes back null, so the test goes on.
  HKEY Open(HKEY root, const char* path = kPath) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << path;
    return key;
  }
  HKEY Create(HKEY root, const char* path = kPath) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  // Sets a string value in the saver's key, creating the key when needed.
  LSTATUS SetString(const char* name, const std::string& text) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD(text.size() + 1));
    RegCloseKey(key);
    return status;
  }
  // "<no key>" is returned only by this overload, so a test can tell a missing key from a missing
  // or non-string value.
  std::string QueryString(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      return "<no key>";
    }
    std::string text = QueryString(key, name);
    RegCloseKey(key);
    return text;
  }
  void WriteUser(const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(user).parent_path());
    WriteTextFile(user, content);
  }
  // The next call parses the file again, as a later run would.
  void TouchUser() {
    // Only the modification time changes; UTIME_OMIT leaves the access time alone. The
    // function-wide counter hands out 1, 2, 3 and so on as seconds since the epoch, so each call
    // gives a stamp different from the last. A missing file makes utimensat fail, and that failure
    // is ignored.
    static time_t later = 1;
    const timespec stamp[2] = {{0, UTIME_OMIT}, {later++, 0}};
    utimensat(AT_FDCWD, user.c_str(), stamp, 0);
  }
  std::string QueryString(HKEY key, const char* name) {
    // A value longer than 256 bytes makes the query fail and reads as "<missing>". The REG_SZ text
    // converts to std::string up to its first NUL.
    char text[256] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS) {
      return "<missing>";
    }
    return type == REG_SZ ? text : "<not a string>";
  }

  // dir is declared before the path and the environment holders, so it is built first and
  // destroyed after them.
  TempDir dir;
  std::string user;
  std::unique_ptr<ScopedEnv> userEnv, machineEnv;
};

TEST_F(RegistryTest, QueriesFollowWin32SizeAndMissingRules) {
  HKEY missing = nullptr;
  // A failed open must also leave the output handle null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, &missing),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);

  HKEY key = Create(HKEY_LOCAL_MACHINE);
  const BYTE bytes[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, bytes, 5), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // The names "blob", "BLOB" and "Blob" all find the value, so names match without regard to case.
  // Null data with a size pointer reports the stored length.
  EXPECT_EQ(RegQueryValueExA(key, "blob", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(size, 5u);

  BYTE small[4] = {9, 9, 9, 9};
  size = sizeof small;
  // A 4-byte buffer for 5 bytes gives ERROR_MORE_DATA, and size is set to the 5 needed.
  EXPECT_EQ(RegQueryValueExA(key, "BLOB", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);

  BYTE large[8] = {};
  size = sizeof large;
  EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, nullptr, large, &size), ERROR_SUCCESS);
  // With a larger buffer, size shrinks to the 5 bytes actually written.
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(large[4], 5);

  size = sizeof large;
  EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, nullptr, large, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Once the handle is closed, the query is refused as an invalid handle.
  EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, nullptr, large, &size), ERROR_INVALID_HANDLE);

  // The path matches in different letter case and with a trailing backslash.
  HKEY again = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvix\\ScreenSavers\\vesperglen\\");
  EXPECT_EQ(QueryString(again, "Blob"), "<not a string>");
  RegCloseKey(again);
}

TEST_F(RegistryTest, SavesKeepUnknownKeysValuesAndAwkwardStrings) {
  std::filesystem::create_directories(dir.File("config/vesperglen"));
  // CR LF line ends, an unrelated HKEY_CURRENT_USER key holding a dword and a hex(7) value
  // continued onto a second line with a backslash, and a value the saver never set must all
  // survive a save. The hex(7) data is five bytes, which the size check below expects.
  WriteTextFile(user,
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n\"keep\"=dword:0000002a\r\n"
                "\"list\"=hex(7):61,00,\\\r\n  62,00,00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\r\n"
                "\"foreign\"=\"x\"\r\n");
  HKEY key = Open(HKEY_LOCAL_MACHINE);
  // The backslash and quotes need escaping in the file, and twoLines holds a line break; both must
  // come back byte for byte.
  const char tricky[] = "C:\\Saver \"quoted\"";
  ASSERT_EQ(RegSetValueExA(key, "dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(tricky),
                           sizeof tricky),
            ERROR_SUCCESS);
  const char twoLines[] = "a\nb";
  ASSERT_EQ(RegSetValueExA(key, "lines", 0, REG_SZ, reinterpret_cast<const BYTE*>(twoLines),
                           sizeof twoLines),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "dir"), tricky);
  EXPECT_EQ(QueryString(key, "lines"), twoLines);
  EXPECT_EQ(QueryString(key, "foreign"), "x");
  RegCloseKey(key);

  HKEY other = Open(HKEY_CURRENT_USER, "Other");
  DWORD number = 0, size = sizeof number;
  EXPECT_EQ(RegQueryValueExA(other, "keep", nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(number, 42u);
  BYTE list[8] = {};
  size = sizeof list;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(other, "list", nullptr, &type, list, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(size, 5u);
  RegCloseKey(other);

  // Only registry.reg may remain, which shows that the save's temporary file was renamed or
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("config/vesperglen"))) {
    EXPECT_EQ(entry.path().filename(), "registry.reg") << "temporary file left behind";
  }
}

TEST_F(RegistryTest, MachineFileServesLocalMachineReadsOnly) {
  WriteTextFile(dir.File("machine.reg"),
                "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"
                "\"dir\"=\"/opt/vesperglen\"\n\"name\"=\"Machine\"\n"
                "[HKEY_CURRENT_USER\\software\\quarvix\\screensavers\\Vesperglen]\n\"dir\"=\"no\"\n");
  std::string machineBefore = ReadTextFile(dir.File("machine.reg"));
  HKEY none = nullptr;
  // The machine file's HKEY_CURRENT_USER section is not served.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPath, 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);

  HKEY key = Open(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(QueryString(key, "dir"), "/opt/vesperglen");
  const char mine[] = "Mine";
  ASSERT_EQ(RegSetValueExA(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine),
                           sizeof mine),
            ERROR_SUCCESS);
  // The machine file holds name="Machine", yet the query returns "Mine": the user file's value
  // wins, and the machine's other values stay visible.
  EXPECT_EQ(QueryString(key, "name"), "Mine");
  EXPECT_EQ(QueryString(key, "dir"), "/opt/vesperglen");
  RegCloseKey(key);
  EXPECT_EQ(ReadTextFile(dir.File("machine.reg")), machineBefore);
  EXPECT_NE(ReadTextFile(user).find("\"name\"=\"Mine\""), std::string::npos);
}

TEST_F(RegistryTest, MalformedFileReadsAsEmptyAndIsNeverOverwritten) {
  std::filesystem::create_directories(dir.File("config/vesperglen"));
  // "0g" is not a hex number, so the whole file fails to parse.
  const std::string broken =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n"
      "\"settings\"=hex:0g\n";
  WriteTextFile(user, broken);
  HKEY key = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, &key),
            ERROR_FILE_NOT_FOUND);
  // Create fails as well, so a save cannot start from an empty registry and overwrite the file.
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("registry.reg"), std::string::npos) << said;
  EXPECT_EQ(ReadTextFile(user), broken);

  // Here the user file has no header while the machine file is valid. Open succeeds through the
  // machine file, but the set fails and the user file keeps its text.
  WriteTextFile(user, "not a registry file\n");
  WriteTextFile(dir.File("machine.reg"),
                "REGEDIT4\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\n");
  testing::internal::CaptureStderr();
  key = Open(HKEY_LOCAL_MACHINE);
  const BYTE byte = 1;
  EXPECT_NE(RegSetValueExA(key, "settings", 0, REG_BINARY, &byte, 1), ERROR_SUCCESS);
  // This capture only keeps the diagnostic out of the test output.
  testing::internal::GetCapturedStderr();
  RegCloseKey(key);
  EXPECT_EQ(ReadTextFile(user), "not a registry file\n");
}

// Each problem is said once, not at every call; a file broken anew is said again, and a file
// mended and broken the same way again too.
TEST_F(RegistryTest, ProblemsAreSaidOncePerChangeOfTheFile) {
  std::filesystem::create_directories(dir.File("config/vesperglen"));
  testing::internal::CaptureStderr();
  for (const char* broken : {"broken line 1", "broken line 22", "", "broken line 1"}) {
    WriteTextFile(user, std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\software]\n") + broken + "\n");
    for (int again = 0; again < 3; ++again) {
      HKEY key = nullptr;
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_ALL_ACCESS, &key);
    }
  }
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_NE(said.find("broken line 22"), std::string::npos) << said;
}

TEST_F(RegistryTest, SavesKeepTheModeAndOwnerAndWriteThroughSymbolicLinks) {
  WriteUser(std::string("REGEDIT4\n") + kKeyLine + "\n\"name\"=\"old\"\n");
  chmod(user.c_str(), 0600);
  // Changing the owner to arbitrary ids needs root.
  ASSERT_EQ(chown(user.c_str(), 4321, 4322), 0);  // tests run as root
  // The save must give the written file mode 0600 and owner 4321:4322.
  ASSERT_EQ(SetString("name", "new"), ERROR_SUCCESS);
  struct stat info = {};
  ASSERT_EQ(stat(user.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);

  // A dotfile manager's link, relative to the link's folder, into another folder.
  std::filesystem::create_directories(dir.File("dotfiles"));
  std::filesystem::rename(user, dir.File("dotfiles/registry.reg"));
  // The relative target resolves from config/vesperglen, two levels up into dotfiles. The save
  // must write the target and leave the link itself as a link.
  std::filesystem::create_symlink("../../dotfiles/registry.reg", user);
  ASSERT_EQ(SetString("name", "linked"), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::is_symlink(user));
  EXPECT_NE(ReadTextFile(dir.File("dotfiles/registry.reg")).find("\"name\"=\"linked\""), std::string::npos);
  EXPECT_EQ(ModeOf(dir.File("dotfiles/registry.reg")), 0600u);
  EXPECT_EQ(QueryString("name"), "linked");
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("config/vesperglen"))) {
    EXPECT_EQ(entry.path().filename(), "registry.reg") << "temporary file left beside the link";
  }
}

// The user made it read-only: root may write anyway, but the file is kept as it is.
TEST_F(RegistryTest, AReadOnlyFileIsNotReplacedAndThatIsSaidOnce) {
  const std::string stored = std::string("REGEDIT4\n") + kKeyLine + "\n\"name\"=\"kept\"\n";
  WriteUser(stored);
  chmod(user.c_str(), 0444);
  testing::internal::CaptureStderr();
  // Two refused saves must produce one stderr line between them.
  EXPECT_NE(SetString("name", "changed"), ERROR_SUCCESS);
  EXPECT_NE(SetString("dir", "changed"), ERROR_SUCCESS);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadTextFile(user), stored);
  EXPECT_EQ(ModeOf(user), 0444u);
  EXPECT_EQ(QueryString("name"), "kept");
  EXPECT_NE(said.find("read-only"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Temporary files of saves killed before their rename: those of gone processes and old ones go.
TEST_F(RegistryTest, StaleTemporaryFilesAreRemovedAtTheNextSave) {
  WriteUser("REGEDIT4\n");
  // The fork and wait give a process id whose process has already exited, which names the "gone"
  // temporary file.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string gone = user + ".tmp." + std::to_string(child);
  // Process 1 is alive, so "old" can go only because of its age, which is set two hours back
  // below.
  const std::string old = user + ".tmp.1";
  // The parent of the test process is alive and the file is new, so it must stay.
  const std::string fresh = user + ".tmp." + std::to_string(getppid());
  // The suffix is not all digits, so the name does not match the temporary pattern.
  const std::string foreign = user + ".tmp.12x";
  for (const std::string& path : {gone, old, fresh, foreign}) WriteTextFile(path, "REGEDIT4\n");
  auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  std::filesystem::last_write_time(old, twoHoursAgo);
  ASSERT_EQ(SetString("name", "x"), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(fresh)) << "a save under way in a live process";
  EXPECT_TRUE(std::filesystem::exists(foreign)) << "not ours";
}

// The saver enters its data folder before the last save: relative names mean the folder it
// started in, for the user's file and the machine's.
TEST_F(RegistryTest, RelativeFileNamesMeanTheStartingFolder) {
  std::filesystem::create_directories(dir.File("start"));
  std::filesystem::create_directories(dir.File("Data"));
  // The relative names below are given while the current folder is start.
  CurrentDirGuard inStart(dir.File("start"));
  ScopedEnv relativeUser("VESPERGLEN_REGISTRY", "settings.reg");
  ScopedEnv relativeMachine("VESPERGLEN_MACHINE_REGISTRY", "machine.reg");
  WriteTextFile(dir.File("start/machine.reg"),
                std::string("REGEDIT4\n") + kKeyLine + "\n\"dir\"=\"/m\"\n");
  EXPECT_EQ(QueryString("dir"), "/m");
  // Changing folder after the first call must not change where either relative name points.
  std::filesystem::current_path(dir.File("Data"));
  ASSERT_EQ(SetString("name", "here"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString("dir"), "/m");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Data/settings.reg")));
  EXPECT_NE(ReadTextFile(dir.File("start/settings.reg")).find("here"), std::string::npos);
}

// Every call used to read and parse the file again. Now a file that keeps its inode, size and
// modification time is not read again; one that changes any of them is.
TEST_F(RegistryTest, TheFileIsParsedAgainOnlyWhenItChanges) {
  WriteUser(std::string("REGEDIT4\n") + kKeyLine + "\n\"name\"=\"first\"\n");
  EXPECT_EQ(QueryString("name"), "first");
  struct stat before = {};
  ASSERT_EQ(stat(user.c_str(), &before), 0);
  WriteTextFile(user, std::string("REGEDIT4\n") + kKeyLine + "\n\"name\"=\"other\"\n");
  // "first" and "other" have the same length, so the size is unchanged. Putting the old times back
  // leaves a file that, by the rule above, is not read again, so the stale "first" is expected.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, user.c_str(), times, 0), 0);
  EXPECT_EQ(QueryString("name"), "first") << "parsed again though nothing told it changed";
  // Moving the modification time one second later is enough to cause a reparse.
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, user.c_str(), later, 0), 0);
  EXPECT_EQ(QueryString("name"), "other");
}

TEST_F(RegistryTest, RegeditsUnicodeExportIsReadAndWrittenBackAsItCame) {
  // UTF-16LE with a byte-order mark, a version 5.00 header, a name with accented letters and a
  // character beyond the basic plane, and a hex value.
  WriteUser(Utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n"
                      u"[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\r\n"
                      u"\"name\"=\"Vesperglen \u00e9t\u00e9 \U0001F332\"\r\n"
                      u"\"settingsex\"=hex:03,2f,01,02,03,00,00,00,00,00\r\n\r\n"));
  // The query returns the name as UTF-8.
  EXPECT_EQ(QueryString("name"), "Vesperglen \u00e9t\u00e9 \U0001F332");
  ASSERT_EQ(SetString("dir", "/opt/vesperglen"), ERROR_SUCCESS);
  // After a save the file must still be UTF-16LE, start with its header, keep the existing lines
  // and add the new value with CR LF.
  std::u16string text = Utf16Text(ReadTextFile(user));
  EXPECT_EQ(text.find(u"Windows Registry Editor Version 5.00\r\n"), 0u);
  EXPECT_NE(text.find(u"\"name\"=\"Vesperglen \u00e9t\u00e9 \U0001F332\"\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"settingsex\"=hex:03,2f,01,02,03,00,00,00,00,00\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\"dir\"=\"/opt/vesperglen\"\r\n"), std::u16string::npos);

  // A broken export is ignored like any unreadable file.
  WriteUser(Utf16File(u"Windows Registry Editor Version 5.00\r\n") + "\x01");
  testing::internal::CaptureStderr();
  EXPECT_EQ(QueryString("name"), "<no key>");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("UTF-16"), std::string::npos);

  // The plain format stays plain.
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n");
  ASSERT_EQ(SetString("dir", "/opt/vesperglen"), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(user),
            std::string("REGEDIT4\n\n") + kKeyLine + "\n\"dir\"=\"/opt/vesperglen\"\n");
}

// Other editors save UTF-16 big-endian, a UTF-8 byte-order mark or CR LF line ends in a
// REGEDIT4 file; a save writes the file back as it found it.
TEST_F(RegistryTest, ASaveKeepsTheFilesEncodingAndLineEnds) {
  // Big-endian: each unit's high byte is written first.
  std::string bigEndian = "\xFE\xFF";
  for (char16_t unit : std::u16string(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                      u"[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]\r\n"
                                      u"\"name\"=\"Vesperglen \u00e9t\u00e9\"\r\n")) {
    bigEndian += char(unit >> 8);
    bigEndian += char(unit & 0xFF);
  }
  WriteUser(bigEndian);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QueryString("name"), "Vesperglen \u00e9t\u00e9");
  // The big-endian file reads without any diagnostic.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(SetString("dir", "/opt"), ERROR_SUCCESS);
  std::string saved = ReadTextFile(user);
  // FE FF followed by 0x00 'W' is the first header letter, high byte first.
  ASSERT_EQ(saved.compare(0, 4, std::string("\xFE\xFF\0W", 4)), 0) << "not UTF-16 big-endian";
  std::string swapped = "\xFF\xFE";  // read back through the little-endian helper
  // Swapping each byte pair lets the little-endian helper read the saved text; the new value must
  // follow the existing one directly.
  for (size_t i = 2; i + 1 < saved.size(); i += 2) swapped += std::string{saved[i + 1], saved[i]};
  EXPECT_NE(Utf16Text(swapped).find(u"\"name\"=\"Vesperglen \u00e9t\u00e9\"\r\n\"dir\"=\"/opt\"\r\n"),
            std::u16string::npos);

  // Each header is a UTF-8 mark with CR LF, plain CR LF, or a UTF-8 mark with LF. The line end is
  // taken from the last two bytes: "REGEDIT4\r\n" ends in "\r\n", while "REGEDIT4\n" ends in "4\n"
  // and so gets "\n".
  for (const std::string& start : {std::string("\xEF\xBB\xBFREGEDIT4\r\n"), std::string("REGEDIT4\r\n"),
                                   std::string("\xEF\xBB\xBFREGEDIT4\n")}) {
    std::string end = start.substr(start.size() - 2) == "\r\n" ? "\r\n" : "\n";
    WriteUser(start + end + kKeyLine + end + "\"name\"=\"x\"" + end);
    TouchUser();
    ASSERT_EQ(SetString("dir", "/opt"), ERROR_SUCCESS);
    // Byte for byte: the mark, if there was one, and the line end are both kept.
    EXPECT_EQ(ReadTextFile(user), start + end + kKeyLine + end + "\"name\"=\"x\"" + end + "\"dir\"=\"/opt\"" + end);
  }
}

// Two savers that read the file before either wrote it: the second keeps what the first saved.
TEST_F(RegistryTest, SaversSavingAtOnceKeepEachOthersKeys) {
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n\"gone\"=\"x\"\n\"kept\"=\"x\"\n");
  // ReadRegFile fills mine from the file and records userFile, which SaveRegFile uses below.
  RegFile mine = ReadRegFile(user, &userFile);
  // Meanwhile another saver adds a key and a value and changes one.
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n\"gone\"=\"x\"\n\"kept\"=\"theirs\"\n\"theirs\"=\"1\"\n\n" +
            "[HKEY_CURRENT_USER\\Theirs]\n");
  TouchUser();
  // sizeof kKeyLine counts the terminator, so starting at 1 with length sizeof - 3 drops '[', ']'
  // and the NUL, leaving the bare key path.
  RegKey* key = FindRegKey(&mine, std::string(kKeyLine).substr(1, sizeof kKeyLine - 3));
  ASSERT_NE(key, nullptr);
  // The first value of the key, "gone", is removed.
  key->values.erase(key->values.begin());  // "gone"
  // The data holds '2' with its terminator, as REG_SZ data does.
  key->values.push_back(RegValue{"mine", REG_SZ, {'2', 0}});
  mine.keys.push_back(RegKey{"HKEY_CURRENT_USER\\Mine", {}});
  // The expected text keeps the other saver's "kept" change and its "theirs" value and key, drops
  // "gone" as mine did, and adds "mine" and the Mine key after them.
  ASSERT_EQ(SaveRegFile(&userFile, mine), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(user), std::string("REGEDIT4\n\n") + kKeyLine +
                                    "\n\"kept\"=\"theirs\"\n\"theirs\"=\"1\"\n\"mine\"=\"2\"\n\n"
                                    "[HKEY_CURRENT_USER\\Theirs]\n\n[HKEY_CURRENT_USER\\Mine]\n");

  // Real savers in processes of their own, each setting values of its own many times over.
  WriteUser("REGEDIT4\n");
  // 3 processes with 30 saves each gives 90 distinct values. A child exits 0 only if every one of
  // its sets succeeded.
  constexpr int kSavers = 3, kSaves = 30;
  pid_t savers[kSavers];
  for (int s = 0; s < kSavers; s++) {
    savers[s] = fork();
    if (savers[s] == 0) {
      bool ok = true;
      for (int n = 0; n < kSaves; n++) {
        std::string name = "saver" + std::to_string(s) + "." + std::to_string(n);
        ok = ok && SetString(name.c_str(), "saved") == ERROR_SUCCESS;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t saver : savers) {
    int status = 0;
    waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The parent last read the file before the children wrote it, so the stamp is moved to force a
  // fresh parse.
  TouchUser();
  int lost = 0;
  for (int s = 0; s < kSavers; s++) {
    for (int n = 0; n < kSaves; n++) {
      // Each comparison adds 1 for every value that did not read back as "saved".
      lost += QueryString(("saver" + std::to_string(s) + "." + std::to_string(n)).c_str()) != "saved";
    }
  }
  EXPECT_EQ(lost, 0);
}

TEST_F(RegistryTest, AnEmptyFileIsAnEmptyRegistry) {
  WriteUser("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(QueryString("name"), "<no key>");
  // An empty file reads as no keys at all, and a save into it works without a diagnostic.
  EXPECT_EQ(SetString("name", "saved"), ERROR_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(QueryString("name"), "saved");
}

// A FIFO at the path used to block the first registry call for ever.
TEST_F(RegistryTest, AFifoIsNeitherWaitedForNorWrittenOver) {
  std::filesystem::create_directories(dir.File("config/vesperglen"));
  ASSERT_EQ(mkfifo(user.c_str(), 0644), 0);
  // The death test runs the body in a child. alarm(5) ends it with SIGALRM if the call blocks, so
  // exit code 0 shows that the call returned.
  ASSERT_EXIT(
      {
        alarm(5);
        QueryString("name");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "")
      << "the registry call hangs";
  testing::internal::CaptureStderr();
  // Both calls fail with one diagnostic line between them, and lstat confirms that the path is
  // still a FIFO.
  EXPECT_EQ(QueryString("name"), "<no key>");
  EXPECT_NE(SetString("name", "x"), ERROR_SUCCESS);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  struct stat info = {};
  ASSERT_EQ(lstat(user.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A huge file (sparse here, so free) used to be read whole before it was found to be no registry.
TEST_F(RegistryTest, AFileFarLargerThanAnySettingsIsNotReadNorWrittenOver) {
  std::filesystem::create_directories(dir.File("config/vesperglen"));
  WriteTextFile(user, "REGEDIT4\r\n");
  // 16LL << 20 is 16,777,216, so the file is one byte over the 16 MB limit the diagnostic names.
  ASSERT_TRUE(MakeSparseFile(user, (16LL << 20) + 1));
  testing::internal::CaptureStderr();
  EXPECT_EQ(QueryString("name"), "<no key>");
  EXPECT_NE(SetString("name", "x"), ERROR_SUCCESS);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("larger than 16 MB"), std::string::npos) << said;
  EXPECT_EQ(std::filesystem::file_size(user), (16ULL << 20) + 1);
}

// A file just under the reader's limit with one long hex line grew past it when written back
// with line continuations, and was then ignored for good.
TEST_F(RegistryTest, ASaveWritesWhatTheReaderAcceptsWithinItsLimits) {
  // 16,777,216 / 3 is 5,592,405, and subtracting 4,096 leaves 5,588,309 bytes. At three characters
  // per byte, the hex line stays about 12 KB under the limit.
  const size_t bytes = (16u << 20) / 3 - 4096;
  std::string hex;
  hex.reserve(bytes * 3);
  // The last byte has no trailing comma.
  for (size_t i = 0; i < bytes; i++) hex += i + 1 < bytes ? "5a," : "5a";
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n\"big\"=hex:" + hex + "\n");
  ASSERT_LT(std::filesystem::file_size(user), 16u << 20);
  ASSERT_EQ(SetString("name", "saved"), ERROR_SUCCESS);
  // The save must not cross the limit even with the line continuations the writer adds.
  EXPECT_LE(std::filesystem::file_size(user), 16u << 20);
  TouchUser();
  HKEY key = Open(HKEY_LOCAL_MACHINE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "big", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, bytes);
  EXPECT_EQ(QueryString(key, "name"), "saved");

  // What would take the file past the limit is refused at the call and not written.
  struct stat before = {}, after = {};
  stat(user.c_str(), &before);
  // Half again as many bytes would add millions of hex characters, so the set must be refused with
  // the file untouched: same inode, size and nanosecond modification time.
  std::vector<BYTE> more(bytes / 2, 0x11);
  EXPECT_NE(RegSetValueExA(key, "more", 0, REG_BINARY, more.data(), DWORD(more.size())), ERROR_SUCCESS);
  stat(user.c_str(), &after);
  EXPECT_TRUE(after.st_ino == before.st_ino && after.st_size == before.st_size &&
              after.st_mtim.tv_nsec == before.st_mtim.tv_nsec) << "written";
  // The refused value is absent from memory as well as from the file.
  EXPECT_EQ(RegQueryValueExA(key, "more", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// A name with a line break was written raw and broke the file from that line on; a string that is
// no UTF-8 came back from a UTF-16 file as another string.
TEST_F(RegistryTest, WhatTheFileCannotHoldIsRefusedAndWhatItHoldsReadsBackExactly) {
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n");
  HKEY key = Open(HKEY_LOCAL_MACHINE);
  const BYTE one[] = {1};
  // A line break in a value name or a key name is refused, and sets without one still work. The
  // quiet reparse below shows that the file still parses.
  EXPECT_NE(RegSetValueExA(key, "two\nlines", 0, REG_BINARY, one, 1), ERROR_SUCCESS);
  HKEY broken = nullptr;
  EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\two\nlines", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &broken, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "after", 0, REG_BINARY, one, 1), ERROR_SUCCESS);
  RegCloseKey(key);
  testing::internal::CaptureStderr();
  TouchUser();
  EXPECT_EQ(SetString("name", "still saved"), ERROR_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  WriteUser(Utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\quarvix\\"
                      u"screensavers\\Vesperglen]\r\n"));
  // 0xE9 on its own is not valid UTF-8, yet as value data it is stored and read back with the same
  // bytes. As a value name in a UTF-16 file it is refused.
  ASSERT_EQ(SetString("latin1", "caf\xe9"), ERROR_SUCCESS);
  ASSERT_EQ(SetString("utf8", "caf\xc3\xa9"), ERROR_SUCCESS);
  EXPECT_NE(SetString("caf\xe9", "name that is no UTF-8"), ERROR_SUCCESS);
  TouchUser();
  EXPECT_EQ(QueryString("latin1"), "caf\xe9");
  EXPECT_EQ(QueryString("utf8"), "caf\xc3\xa9");
  EXPECT_NE(Utf16Text(ReadTextFile(user)).find(u"\"utf8\"=\"caf\u00e9\"\r\n"), std::u16string::npos);
}

// Fails every rename with EBUSY and touches no file.
int RenameBusy(const char*, const char*) {
  errno = EBUSY;
  return -1;
}

// Swaps the file layer's regRename for the given function while the object lives, and puts
// std::rename back when it is destroyed.
struct RenameFails {
  explicit RenameFails(int (*fake)(const char*, const char*)) { regRename = fake; }
  ~RenameFails() { regRename = std::rename; }
};

// Runs body in a child of its own; 77 from the child, when the system does not let it set up what
// the body needs, skips.
#define EXPECT_IN_CHILD(body)                                  \
  do {                                                         \
    pid_t child = fork();                                      \
    if (child == 0) _exit(body);                               \
    int status = 0;                                            \
    waitpid(child, &status, 0);                                \
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << #body;      \
    EXPECT_EQ(WEXITSTATUS(status), 0) << #body;                \
  } while (0)

// A settings file bind-mounted on its own failed every save with EBUSY, one in a folder the user
// cannot write with EACCES: the old settings stayed for ever.
TEST_F(RegistryTest, AFileThatCannotBeRenamedOverIsWrittenInPlaceAndThatIsSaidOnce) {
  WriteUser(std::string("REGEDIT4\n\n") + kKeyLine + "\n\"name\"=\"old\"\n");
  struct stat before = {};
  stat(user.c_str(), &before);
  {
    // Inside this scope every rename fails, so both saves must succeed by writing in place, with
    // one "not atomically" line between them.
    RenameFails busy(RenameBusy);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetString("name", "new"), ERROR_SUCCESS);
    EXPECT_EQ(SetString("dir", "/opt/vesperglen"), ERROR_SUCCESS);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not atomically"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  struct stat after = {};
  stat(user.c_str(), &after);
  // An unchanged inode shows that the file was rewritten rather than replaced.
  EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
  TouchUser();
  EXPECT_EQ(QueryString("name"), "new");
  EXPECT_EQ(QueryString("dir"), "/opt/vesperglen");
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("config/vesperglen"))) {
    EXPECT_EQ(entry.path().filename(), "registry.reg") << "temporary file left behind";
  }

  // The same for real, where the system lets a test bind-mount a file or take away its folder.
  auto savesIn = [this](int namespaces, const char* name) {
    if (unshare(namespaces) != 0) return 77;
    if ((namespaces & CLONE_NEWNS) != 0 &&
        (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(user.c_str(), user.c_str(), nullptr, MS_BIND, nullptr) != 0)) {
      return 77;
    }
    if (SetString(name, "saved") != ERROR_SUCCESS) return 1;
    TouchUser();
    return QueryString(name) == "saved" && QueryString("name") == "new" ? 0 : 2;
  };
  EXPECT_IN_CHILD(savesIn(CLONE_NEWNS, "bound"));
  // With the folder at 0555 no temporary file can be made beside the user file. A root run first
  // unshares a user namespace, because root is not held to folder permissions.
  chmod(dir.File("config/vesperglen").c_str(), 0555);
  EXPECT_IN_CHILD(getuid() == 0 ? savesIn(CLONE_NEWUSER, "unwritable") : savesIn(0, "unwritable"));
  // Write permission on the folder is given back.
  chmod(dir.File("config/vesperglen").c_str(), 0755);
}

// Two savers in separate PID namespaces, both pid 1, both wrote <file>.tmp.1, and the second
// removed the first one's file while it was being written.
TEST_F(RegistryTest, TemporaryNamesAreNotTheProcessIdAlone) {
  WriteUser("REGEDIT4\n");
  // A file already carries this process's own id as its suffix; the save must neither write to it
  // nor remove it.
  const std::string samePid = user + ".tmp." + std::to_string(getpid());
  WriteTextFile(samePid, "another saver's");
  ASSERT_EQ(SetString("name", "x"), ERROR_SUCCESS);
  EXPECT_EQ(ReadTextFile(samePid), "another saver's");
}

}  // namespace
