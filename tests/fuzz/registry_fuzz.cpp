// libFuzzer target: any bytes as the user's registry file (REGEDIT4, or regedit's UTF-16 export),
// read for the saver's settings and written back with one value changed. What the reader takes,
// written either way, reads back as the same keys and values; a value the save took reads back
// from the file as it was set. Run with -close_fd_mask=2: broken files are said on stderr.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "platform/win32/registry/reg_text.h"
#include "tests/fuzz/scratch_file.h"

namespace {

const char kKey[] = "software\\quarvix\\screensavers\\Vesperglen";

// Each name is asked once, and for its size alone only when the value did not fit.
void Query(HKEY key, const char* name) {
  BYTE value[64];
  DWORD type = 0, size = sizeof value;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, value, &size);
  if (status == ERROR_SUCCESS && size > sizeof value) __builtin_trap();
  if (status == ERROR_MORE_DATA) {
    DWORD needed = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS || needed != size) {
      __builtin_trap();
    }
  }
}

void ReadsBackAsWritten(const uint8_t* data, size_t size) {
  RegFile file;
  if (!ParseRegBytes(std::string(reinterpret_cast<const char*>(data), size), &file).empty()) return;
  for (RegLayout layout : {RegLayout::Wrapped, RegLayout::OneLine}) {
    RegFile back;
    if (!ParseRegBytes(RegBytes(file, layout), &back).empty() || !SameRegContent(back, file)) __builtin_trap();
  }
}

// The file is parsed afresh, as the next run would.
void Reparse(const std::string& path) {
  static time_t input = 0;
  const timespec stamp[2] = {{0, UTIME_OMIT}, {++input, 0}};
  utimensat(AT_FDCWD, path.c_str(), stamp, 0);
}

void QueryAll(HKEY key) {
  for (const char* name : {"settings", "settingsex", "musicname", "name", "dir", ""}) Query(key, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = ScratchPath("registry.reg");
  static bool ready = false;
  if (!ready) {
    setenv("VESPERGLEN_REGISTRY", path.c_str(), 1);
    setenv("VESPERGLEN_MACHINE_REGISTRY", ScratchPath("absent.reg").c_str(), 1);
    ready = true;
  }
  ReadsBackAsWritten(data, size);
  if (!WriteScratch(path, data, size)) return 0;
  // A file is parsed again only when its stamp changes; inputs come faster than the clock
  // that stamps them, so each gets a modification time of its own.
  Reparse(path);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    QueryAll(key);
    const BYTE changed[10] = {1, 2, 3};
    const bool saved = RegSetValueExA(key, "settingsex", 0, REG_BINARY, changed, sizeof changed) == ERROR_SUCCESS;
    Reparse(path);
    BYTE back[sizeof changed] = {};
    DWORD backSize = sizeof back;
    if (saved && (RegQueryValueExA(key, "settingsex", nullptr, nullptr, back, &backSize) != ERROR_SUCCESS ||
                  backSize != sizeof changed || std::memcmp(back, changed, sizeof changed) != 0)) {
      __builtin_trap();
    }
    Query(key, "settings");
    RegCloseKey(key);
  }
  return 0;
}
