// advapi32's registry calls over text files in the REGEDIT4 export format.
//
// The user's file ($VESPERGLEN_REGISTRY, else $XDG_CONFIG_HOME/vesperglen/registry.reg, else
// ~/.config/vesperglen/registry.reg) takes every write. HKEY_LOCAL_MACHINE is machine-wide: what
// the user's file lacks is read from the machine file installed with the program
// ($VESPERGLEN_MACHINE_REGISTRY, else the first of <exe dir>/share/vesperglen/registry.reg,
// <exe dir>/../share/vesperglen/registry.reg, /etc/vesperglen/registry.reg).
//
// Each file is parsed once and again only when it changes (device, inode, size, modification
// time). Each write replaces the user's file atomically (temporary file, flush, sync, rename),
// keeping every key and value it holds and the file's mode and owner; through a symbolic link it
// replaces the link's target. A file that cannot be read or parsed, or is not a regular file,
// counts as holding no keys, is said once on stderr, and is never written over; nor is a file
// made read-only. regedit's own export (UTF-16LE with a byte-order mark) is read and written back
// as it came. Key paths and value names compare without regard to ASCII case, as on Windows.
#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win32/command_options.h"
#include "platform/winsys/frame_pacing.h"

// Defined in process.cpp.
std::string Win32ExecutableDir();

namespace {

struct RegValue {
  std::string name;  // "" is the default value, written as @
  DWORD type;
  std::vector<BYTE> data;
};

struct RegKey {
  std::string path;  // with its root, e.g. HKEY_LOCAL_MACHINE\software\...
  std::vector<RegValue> values;
};

enum class FileState { Missing, Loaded, Unusable };

// How the file was written, so a save writes it back the same way: regedit's own export is
// UTF-16LE with a byte-order mark and the version 5 header.
enum class Encoding { Utf8, Utf16 };

struct RegFile {
  FileState state = FileState::Missing;
  std::string problem;  // why it is Unusable
  std::vector<RegKey> keys;
  Encoding encoding = Encoding::Utf8;
  bool version5 = false;
};

constexpr char kHeader4[] = "REGEDIT4";
constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";

// What tells a file apart from its earlier self without reading it.
struct FileStamp {
  int error;  // of stat: 0, or ENOENT for a missing file
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
};

// The last parse of a file, kept until the file changes.
struct ParsedFile {
  bool filled;
  std::string path;
  FileStamp stamp;
  RegFile file;
  std::string said;  // the last problem said of it
};

ParsedFile userFile, machineFile;

struct OpenKey {
  bool used;
  bool machineWide;
  std::string path;
};

constexpr int kMaxOpenKeys = 64;
// Far more than any settings file holds (16,000 keys take about 1 MB); a larger file is not read,
// so a huge one neither fills memory nor holds up the start.
constexpr off_t kMaxRegFileBytes = off_t(16) << 20;
OpenKey openKeys[kMaxOpenKeys];

// ---- Names ------------------------------------------------------------------------------

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// True when key is path itself or lies below it.
bool IsAtOrBelow(const std::string& key, const std::string& path) {
  if (key.size() < path.size() || !SameName(key.substr(0, path.size()), path)) return false;
  return key.size() == path.size() || key[path.size()] == '\\';
}

const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  return nullptr;
}

OpenKey* FindOpenKey(HKEY key) {
  for (OpenKey& open : openKeys) {
    if (open.used && reinterpret_cast<HKEY>(&open) == key) return &open;
  }
  return nullptr;
}

// The full path of subKey below key, without doubled or trailing separators.
bool ResolvePath(HKEY key, LPCSTR subKey, std::string* path, bool* machineWide) {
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

// ---- Files ------------------------------------------------------------------------------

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

// A problem with a file is said once, not at every call that meets it: each file remembers the
// last problem said of it, so a file broken anew is said again and nothing grows.
void SayOnce(ParsedFile* parsed, const std::string& path, const std::string& problem) {
  std::string message = path + ": " + problem;
  if (parsed->said == message) return;
  parsed->said = message;
  std::fprintf(stderr, "registry: %s\n", message.c_str());
}

// ---- Parsing ----------------------------------------------------------------------------

// Parsing works on views of the file's text: a copy per line and field cost more than the parse
// itself.
using Text = std::string_view;

// Parses a quoted string at text[*i] (on the opening quote), with \\ and \" escapes.
bool ParseQuoted(Text text, size_t* i, std::string* out) {
  if (*i >= text.size() || text[*i] != '"') return false;
  out->clear();
  for (size_t p = *i + 1; p < text.size(); p++) {
    char c = text[p];
    if (c == '"') {
      *i = p + 1;
      return true;
    }
    if (c == '\\') {
      if (++p >= text.size()) return false;
      c = text[p];
    }
    *out += c;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "aa,bb,..." (spaces allowed, may be empty) into bytes.
bool ParseHexBytes(Text text, std::vector<BYTE>* out) {
  out->clear();
  out->reserve(text.size() / 3 + 1);
  size_t i = 0;
  auto skipSpace = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++; };
  skipSpace();
  if (i == text.size()) return true;
  for (;;) {
    if (i + 1 >= text.size()) return false;
    int high = HexDigit(text[i]);
    int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(BYTE(high * 16 + low));
    i += 2;
    skipSpace();
    if (i == text.size()) return true;
    if (text[i++] != ',') return false;
    skipSpace();
  }
}

bool ParseData(Text text, RegValue* value) {
  size_t i = 0;
  if (!text.empty() && text[0] == '"') {
    std::string s;
    if (!ParseQuoted(text, &i, &s) || i != text.size()) return false;
    value->type = REG_SZ;
    value->data.assign(s.begin(), s.end());
    value->data.push_back(0);
    return true;
  }
  if (text.compare(0, 6, "dword:") == 0) {
    if (text.size() != 14) return false;
    DWORD number = 0;
    for (size_t p = 6; p < 14; p++) {
      int digit = HexDigit(text[p]);
      if (digit < 0) return false;
      number = number * 16 + DWORD(digit);
    }
    value->type = REG_DWORD;
    value->data = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
    return true;
  }
  if (text.compare(0, 4, "hex:") == 0) {
    value->type = REG_BINARY;
    return ParseHexBytes(text.substr(4), &value->data);
  }
  if (text.compare(0, 4, "hex(") == 0) {
    size_t close = text.find("):", 4);
    if (close == Text::npos || close == 4 || close > 12) return false;
    DWORD type = 0;
    for (size_t p = 4; p < close; p++) {
      int digit = HexDigit(text[p]);
      if (digit < 0) return false;
      type = type * 16 + DWORD(digit);
    }
    value->type = type;
    return ParseHexBytes(text.substr(close + 2), &value->data);
  }
  return false;
}

bool ParseValueLine(Text line, RegValue* value) {
  size_t i = 0;
  if (line[0] == '@') {
    value->name.clear();
    i = 1;
  } else if (!ParseQuoted(line, &i, &value->name)) {
    return false;
  }
  if (i >= line.size() || line[i] != '=') return false;
  return ParseData(line.substr(i + 1), value);
}

Text Trimmed(Text text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == Text::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// Splits into logical lines: a line ending in a backslash (hex data) goes on in the next one.
std::vector<std::string> LogicalLines(Text content) {
  std::vector<std::string> lines;
  std::string current;
  size_t start = 0;
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == Text::npos) end = content.size();
    Text line = Trimmed(content.substr(start, end - start));
    bool continued = !line.empty() && line.back() == '\\' && line[0] != '[';
    if (continued) line.remove_suffix(1);
    current += current.empty() ? line : Trimmed(line);
    if (!continued) {
      lines.push_back(std::move(current));
      current.clear();
    }
    start = end + 1;
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

const RegKey* FindKey(const RegFile& file, const std::string& path) {
  for (const RegKey& key : file.keys) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

RegKey* FindKey(RegFile* file, const std::string& path) {
  return const_cast<RegKey*>(FindKey(*file, path));
}

std::string Lowered(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

// Returns an empty string when the text parses, else what is wrong with it. A file of blank
// lines, an empty one among them, holds no keys. A key named twice gathers the values of both;
// the keys are found through an index, so a file of many keys parses in linear time.
std::string ParseRegText(const std::string& content, RegFile* file) {
  std::vector<std::string> lines = LogicalLines(content);
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) first++;
  if (first == lines.size()) return "";
  Text header = lines[first];
  if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.remove_prefix(3);
  if (header != kHeader4 && header != kHeader5) {
    return "not a REGEDIT4 file (first line must be REGEDIT4 or Windows Registry Editor Version 5.00)";
  }
  file->version5 = header == kHeader5;
  std::unordered_map<std::string, size_t> keyIndex;
  RegKey* current = nullptr;
  for (size_t n = first + 1; n < lines.size(); n++) {
    const std::string& line = lines[n];
    if (line.empty() || line[0] == ';') continue;
    auto where = [n] { return "line " + std::to_string(n + 1) + ": "; };
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
        return where() + "unsupported key line " + line;
      }
      std::string path = line.substr(1, line.size() - 2);
      auto [found, added] = keyIndex.try_emplace(Lowered(path), file->keys.size());
      if (added) file->keys.push_back(RegKey{std::move(path), {}});
      current = &file->keys[found->second];
      continue;
    }
    RegValue value;
    if (current == nullptr) return where() + "value outside a key";
    if (!ParseValueLine(line, &value)) return where() + "cannot read " + line;
    current->values.push_back(std::move(value));
  }
  return "";
}

// ---- Encodings --------------------------------------------------------------------------

void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    *out += char(code);
  } else if (code < 0x800) {
    *out += char(0xC0 | code >> 6);
    *out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += char(0xE0 | code >> 12);
    *out += char(0x80 | (code >> 6 & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  } else {
    *out += char(0xF0 | code >> 18);
    *out += char(0x80 | (code >> 12 & 0x3F));
    *out += char(0x80 | (code >> 6 & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  }
}

// UTF-16LE (after its byte-order mark) into UTF-8; false on an odd length or a lone surrogate.
bool Utf16ToUtf8(Text bytes, std::string* out) {
  if (bytes.size() % 2 != 0) return false;
  out->clear();
  out->reserve(bytes.size() / 2);
  auto unit = [&](size_t i) { return uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8; };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return false;
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(code, out);
  }
  return true;
}

// The code point of the UTF-8 sequence at text[*i], or -1 when none starts there.
long NextUtf8(Text text, size_t* i) {
  uint8_t lead = uint8_t(text[*i]);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || *i + size_t(length) > text.size()) return -1;
  static const uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t code = lead & kLeadMask[length];
  for (int k = 1; k < length; k++) {
    uint8_t next = uint8_t(text[*i + size_t(k)]);
    if ((next & 0xC0) != 0x80) return -1;
    code = code << 6 | (next & 0x3F);
  }
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  *i += size_t(length);
  return long(code);
}

// UTF-8 into UTF-16LE with a byte-order mark. Values set through the ANSI calls may hold bytes
// that are no UTF-8; each such byte is taken as the character of the same number (Latin-1).
std::string Utf8ToUtf16(Text text) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  auto put = [&](uint32_t unit) {
    out += char(unit & 0xFF);
    out += char(unit >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    long code = NextUtf8(text, &i);
    if (code < 0) code = uint8_t(text[i++]);
    if (code >= 0x10000) {
      put(0xD800 + (uint32_t(code - 0x10000) >> 10));
      put(0xDC00 + (uint32_t(code - 0x10000) & 0x3FF));
    } else {
      put(uint32_t(code));
    }
  }
  return out;
}

// ---- Reading ----------------------------------------------------------------------------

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

// Returns an empty string when the bytes parse, else what is wrong with them.
std::string ParseRegBytes(const std::string& bytes, RegFile* file) {
  if (bytes.compare(0, 2, "\xFF\xFE") != 0) return ParseRegText(bytes, file);
  file->encoding = Encoding::Utf16;
  std::string text;
  if (!Utf16ToUtf8(Text(bytes).substr(2), &text)) return "not valid UTF-16 text";
  return ParseRegText(text, file);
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

// The file as last parsed, parsed again only when it has changed.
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

// ---- Writing ----------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A REG_SZ that round-trips as "text": one terminating zero, no other zero, no line breaks.
bool IsPlainString(const RegValue& value) {
  const std::vector<BYTE>& d = value.data;
  if (value.type != REG_SZ || d.empty() || d.back() != 0) return false;
  for (size_t i = 0; i + 1 < d.size(); i++) {
    if (d[i] == 0 || d[i] == '\r' || d[i] == '\n') return false;
  }
  return true;
}

std::string HexData(const std::string& prefix, const std::vector<BYTE>& data) {
  std::string out = prefix;
  size_t column = out.size();
  char byte[4];
  for (size_t i = 0; i < data.size(); i++) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
    column += 2;
    if (i + 1 < data.size()) {
      out += ',';
      column++;
      if (column > 76) {
        out += "\\\n  ";
        column = 2;
      }
    }
  }
  return out;
}

std::string ValueText(const RegValue& value) {
  std::string line = value.name.empty() ? "@=" : Quoted(value.name) + "=";
  if (IsPlainString(value)) {
    return line + Quoted(std::string(value.data.begin(), value.data.end() - 1));
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char number[16];
    const std::vector<BYTE>& d = value.data;
    std::snprintf(number, sizeof number, "dword:%08x",
                  unsigned(d[0] | d[1] << 8 | d[2] << 16 | unsigned(d[3]) << 24));
    return line + number;
  }
  if (value.type == REG_BINARY) return HexData(line + "hex:", value.data);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
  return HexData(line + prefix, value.data);
}

std::string RegText(const RegFile& file) {
  std::string text = std::string(file.version5 ? kHeader5 : kHeader4) + "\n";
  for (const RegKey& key : file.keys) {
    text += "\n[" + key.path + "]\n";
    for (const RegValue& value : key.values) text += ValueText(value) + "\n";
  }
  return text;
}

// The bytes of the file in the encoding it was read in; regedit ends its lines with CR LF.
std::string RegBytes(const RegFile& file) {
  std::string text = RegText(file);
  if (file.encoding == Encoding::Utf8) return text;
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Utf8ToUtf16(crlf);
}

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

// A crash or a full disk leaves either the old file or the new one, never half of one. On
// success what was written stands as the file's parse: it needs none.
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

// ---- Lookups ----------------------------------------------------------------------------

bool KeyExists(const RegFile& file, const std::string& path) {
  for (const RegKey& key : file.keys) {
    if (IsAtOrBelow(key.path, path)) return true;
  }
  return false;
}

// Machine-wide keys the user's file lacks come from the machine file.
bool KeyVisible(const std::string& path, bool machineWide) {
  return KeyExists(ReadRegFile(UserFilePath(), &userFile), path) ||
         (machineWide && KeyExists(ReadRegFile(MachineFilePath(), &machineFile), path));
}

const RegValue* FindValue(const RegFile& file, const std::string& path, const std::string& name) {
  const RegKey* key = FindKey(file, path);
  if (key == nullptr) return nullptr;
  for (const RegValue& value : key->values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

// Applies change to the user's file and saves it; refuses to touch a file it could not read.
template <typename Change>
LSTATUS ChangeUserFile(Change change) {
  RegFile file = ReadRegFile(UserFilePath(), &userFile);
  if (file.state == FileState::Unusable) return ERROR_ACCESS_DENIED;
  LSTATUS status = change(&file);
  if (status != ERROR_SUCCESS) return status;
  return SaveRegFile(&userFile, std::move(file)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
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

namespace {

// A value of the Linux build's own beside "settings": the user's, else the machine-wide one.
const RegValue* FindStoredOption(const RegFile& user, const OpenKey& open, const char* name) {
  const RegValue* value = FindValue(user, open.path, name);
  if (value == nullptr && open.machineWide) value = FindValue(ReadRegFile(MachineFilePath(), &machineFile), open.path, name);
  return value;
}

// A dword, or a string of decimal digits as a hand-written file may hold; -1 otherwise.
int StoredNumber(const RegValue* value) {
  if (value == nullptr) return -1;
  if (value->type == REG_DWORD && value->data.size() == 4) {
    const DWORD n = DWORD(value->data[0]) | DWORD(value->data[1]) << 8 | DWORD(value->data[2]) << 16 |
                    DWORD(value->data[3]) << 24;
    return n <= 1000000 ? int(n) : -1;
  }
  std::string text(value->data.begin(), value->data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(text);
}

}  // namespace

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
  std::string name = valueName != nullptr ? valueName : "";
  const RegFile& user = ReadRegFile(UserFilePath(), &userFile);
  const RegValue* value = FindValue(user, open->path, name);
  if (value == nullptr && open->machineWide) {
    value = FindValue(ReadRegFile(MachineFilePath(), &machineFile), open->path, name);
  }
  RegValue given;  // --fit, --fill or --wide stands in for the stored "fit" in this run
  if (const char* fit = SameName(name, "fit") ? Win32CommandLineFit() : nullptr) {
    given = RegValue{name, REG_SZ, std::vector<BYTE>(fit, fit + std::strlen(fit) + 1)};
    value = &given;
  }
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  DWORD needed = DWORD(value->data.size());
  if (dataSize == nullptr) return ERROR_SUCCESS;
  if (data != nullptr && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed > 0) std::memcpy(data, value->data.data(), needed);
  *dataSize = needed;
  if (data != nullptr && SameName(name, "settings")) {
    Win32PatchReadSettings(data, needed);
    const RegValue* fit = FindStoredOption(user, *open, "fit");
    if (fit != nullptr) Win32ApplyStoredFit(std::string(fit->data.begin(), fit->data.end()).c_str());
    Win32SetStoredMaxFps(StoredNumber(FindStoredOption(user, *open, "maxfps")));
  }
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  OpenKey* open = FindOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
  RegValue value{valueName != nullptr ? valueName : "", type,
                 std::vector<BYTE>(data, data + (data != nullptr ? dataSize : 0))};
  if (SameName(value.name, "settings")) Win32UnpatchWrittenSettings(value.data.data(), uint32_t(value.data.size()));
  return ChangeUserFile([&](RegFile* file) {
    RegKey* target = FindKey(file, open->path);
    if (target == nullptr) {
      file->keys.push_back(RegKey{open->path, {}});
      target = &file->keys.back();
    }
    for (RegValue& existing : target->values) {
      if (SameName(existing.name, value.name)) {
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
  return ChangeUserFile([&](RegFile* file) {
    RegKey* target = FindKey(file, open->path);
    if (target != nullptr) {
      for (size_t i = 0; i < target->values.size(); i++) {
        if (SameName(target->values[i].name, name)) {
          target->values.erase(target->values.begin() + long(i));
          return LSTATUS(ERROR_SUCCESS);
        }
      }
    }
    return LSTATUS(ERROR_FILE_NOT_FOUND);
  });
}

LSTATUS RegCloseKey(HKEY key) {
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
