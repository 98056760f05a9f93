// advapi32's registry calls over text files in the REGEDIT4 export format (reg_text.h), one the
// user's and one machine-wide (reg_file.h). HKEY_LOCAL_MACHINE is machine-wide: what the user's
// file lacks is read from the machine file.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/registry/reg_file.h"

namespace {

// One slot per handle that RegOpenKeyExA or RegCreateKeyExA handed out. The HKEY is the slot's own
// address, `path` is the full path including its root, and `machineWide` says whether lookups may
// fall back to the machine file.
struct OpenKey {
  bool used;
  bool machineWide;
  std::string path;
};

// Fixed table: once all 64 slots are in use, HandOut returns ERROR_OUTOFMEMORY until RegCloseKey
// frees one.
constexpr int kMaxOpenKeys = 64;
OpenKey openKeys[kMaxOpenKeys];

// True when key is path itself or lies below it.
bool IsAtOrBelow(const std::string& key, const std::string& path) {
  // The prefix match alone is not enough: "HKEY_CURRENT_USER\SoftwareX" starts with
  // "HKEY_CURRENT_USER\Software" but is not below it, because the next character is 'X', not a
  // backslash.
  if (key.size() < path.size() || !SameRegName(key.substr(0, path.size()), path)) return false;
  return key.size() == path.size() || key[path.size()] == '\\';
}

// Null for anything but the four predefined roots, which lets callers tell a root from a
// handed-out handle.
const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  return nullptr;
}

OpenKey* FindOpenKey(HKEY key) {
  for (OpenKey& open : openKeys) {
    // The handle only matches a slot that is in use, so a closed handle is not found.
    if (open.used && reinterpret_cast<HKEY>(&open) == key) return &open;
  }
  return nullptr;
}

// The full path of subKey below key, without doubled or trailing separators.
bool ResolvePath(HKEY key, LPCSTR subKey, std::string* path, bool* machineWide) {
  // Roots are checked first. Only HKEY_LOCAL_MACHINE itself is machine-wide, and subkeys of an
  // open key inherit its flag.
  if (const char* root = RootName(key)) {
    *path = root;
    *machineWide = key == HKEY_LOCAL_MACHINE;
  } else if (OpenKey* open = FindOpenKey(key)) {
    *path = open->path;
    *machineWide = open->machineWide;
  } else {
    return false;
  }
  std::string part;
  // Empty parts are dropped. For example, "a\\\\b\\" under HKEY_CURRENT_USER becomes
  // "HKEY_CURRENT_USER\a\b". A null or empty subKey gives the key's own path.
  for (const char* p = subKey != nullptr ? subKey : "";; p++) {
    if (*p == '\\' || *p == '\0') {
      if (!part.empty()) *path += "\\" + part;
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  return true;
}

// ---- Lookups ----------------------------------------------------------------------------

bool KeyExists(const RegFile& file, const std::string& path) {
  // A key exists when any stored key lies at or below it, so a parent with no entry of its own
  // still exists through its descendants.
  for (const RegKey& key : file.keys) {
    if (IsAtOrBelow(key.path, path)) return true;
  }
  return false;
}

// Machine-wide keys the user's file lacks come from the machine file.
bool KeyVisible(const std::string& path, bool machineWide) {
  // The user's file is asked first; the machine file is read only for machine-wide paths.
  return KeyExists(ReadRegFile(UserFilePath(), &userFile), path) ||
         (machineWide && KeyExists(ReadRegFile(MachineFilePath(), &machineFile), path));
}

const RegValue* FindValue(const RegFile& file, const std::string& path, const std::string& name) {
  const RegKey* key = FindRegKey(file, path);
  if (key == nullptr) return nullptr;
  for (const RegValue& value : key->values) {
    if (SameRegName(value.name, name)) return &value;
  }
  return nullptr;
}

// Applies change to the user's file and saves it; refuses to touch a file it could not read.
template <typename Change>
LSTATUS ChangeUserFile(Change change) {
  // The change works on a copy. If the change reports failure, nothing is saved; for example,
  // RegDeleteValueA on a missing value leaves the file untouched.
  RegFile file = ReadRegFile(UserFilePath(), &userFile);
  if (file.state == FileState::Unusable) return ERROR_ACCESS_DENIED;
  LSTATUS status = change(&file);
  if (status != ERROR_SUCCESS) return status;
  return SaveRegFile(&userFile, std::move(file));
}

LSTATUS HandOut(const std::string& path, bool machineWide, PHKEY result) {
  for (OpenKey& open : openKeys) {
    if (!open.used) {
      open = OpenKey{true, machineWide, path};
      *result = reinterpret_cast<HKEY>(&open);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_OUTOFMEMORY;
}

}  // namespace

// The options and access arguments are ignored. *result is cleared first, so every failure leaves
// it null.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  bool machineWide;
  if (!ResolvePath(key, subKey, &path, &machineWide)) return ERROR_INVALID_HANDLE;
  bool exists = KeyVisible(path, machineWide);
  return exists ? HandOut(path, machineWide, result) : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, const void*,
                        PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  bool machineWide;
  if (!ResolvePath(key, subKey, &path, &machineWide)) return ERROR_INVALID_HANDLE;
  bool exists = KeyVisible(path, machineWide);
  // Only the requested key is appended, without values and to the user's file only. Its ancestors
  // need no entries, because KeyExists finds them through it.
  if (!exists) {
    LSTATUS status = ChangeUserFile([&](RegFile* file) {
      file->keys.push_back(RegKey{path, {}});
      return LSTATUS(ERROR_SUCCESS);
    });
    if (status != ERROR_SUCCESS) return status;
  }
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return HandOut(path, machineWide, result);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  // Roots are not accepted here, only handles from HandOut.
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  std::string name = valueName != nullptr ? valueName : "";
  const RegFile& user = ReadRegFile(UserFilePath(), &userFile);
  const RegValue* value = FindValue(user, open->path, name);
  // The machine file is consulted only when the user's file lacks this value.
  if (value == nullptr && open->machineWide) {
    value = FindValue(ReadRegFile(MachineFilePath(), &machineFile), open->path, name);
  }
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  DWORD needed = DWORD(value->data.size());
  // With no size pointer only the type is reported. With a null buffer the size alone is returned.
  // If a 10-byte value meets a 4-byte buffer, *dataSize becomes 10 and ERROR_MORE_DATA is
  // returned.
  if (dataSize == nullptr) return ERROR_SUCCESS;
  if (data != nullptr && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed > 0) std::memcpy(data, value->data.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
  // The caller's bytes are copied. Null data is allowed only with size 0 and gives an empty value.
  RegValue value{valueName != nullptr ? valueName : "", type,
                 std::vector<BYTE>(data, data + (data != nullptr ? dataSize : 0))};
  return ChangeUserFile([&](RegFile* file) {
    RegKey* target = FindRegKey(file, open->path);
    // A key that only the machine file has, or that neither file has, gets an entry in the user's
    // file here.
    if (target == nullptr) {
      file->keys.push_back(RegKey{open->path, {}});
      target = &file->keys.back();
    }
    for (RegValue& existing : target->values) {
      // A name differing only in ASCII case replaces the value in place, keeping the stored name's
      // spelling and its position.
      if (SameRegName(existing.name, value.name)) {
        existing.type = value.type;
        existing.data = value.data;
        return LSTATUS(ERROR_SUCCESS);
      }
    }
    target->values.push_back(value);
    return LSTATUS(ERROR_SUCCESS);
  });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  std::string name = valueName != nullptr ? valueName : "";
  // Only the user's file is changed, so under a machine-wide key a value of the same name in the
  // machine file becomes visible again to RegQueryValueExA.
  return ChangeUserFile([&](RegFile* file) {
    RegKey* target = FindRegKey(file, open->path);
    if (target != nullptr) {
      for (size_t i = 0; i < target->values.size(); i++) {
        if (SameRegName(target->values[i].name, name)) {
          target->values.erase(target->values.begin() + long(i));
          return LSTATUS(ERROR_SUCCESS);
        }
      }
    }
    return LSTATUS(ERROR_FILE_NOT_FOUND);
  });
}

LSTATUS RegCloseKey(HKEY key) {
  // Closing a root succeeds and changes nothing.
  if (RootName(key) != nullptr) return ERROR_SUCCESS;
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  *open = OpenKey{};
  return ERROR_SUCCESS;
}

// Called at start, before the saver changes folder.
void Win32ResolveRegistryPaths() {
  UserFilePath();
  MachineFilePath();
}
