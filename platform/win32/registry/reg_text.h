// The registry's text formats: REGEDIT4 and regedit's own UTF-16LE export (version 5 header),
// in UTF-8 or UTF-16 of either byte order, parsed into keys and values and written back the same way. Key paths and value names compare
// without regard to ASCII case, as on Windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
// UTF-16LE with a byte-order mark and the version 5 header; other editors save UTF-16BE, or UTF-8
// behind a byte-order mark, and end lines with CR LF.
enum class Encoding { Utf8, Utf16, Utf16BigEndian };

struct RegFile {
  FileState state = FileState::Missing;
  std::string problem;  // why it is Unusable
  std::vector<RegKey> keys;
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;  // of a UTF-8 file; a UTF-16 one always has one
  bool crlf = false;
  bool version5 = false;
};

bool SameRegName(const std::string& a, const std::string& b);
const RegKey* FindRegKey(const RegFile& file, const std::string& path);
RegKey* FindRegKey(RegFile* file, const std::string& path);

// Returns an empty string when the bytes parse, else what is wrong with them.
std::string ParseRegBytes(const std::string& bytes, RegFile* file);
// Long hex data is wrapped into lines of 80 as regedit writes it, or kept on one line, which
// takes about a twentieth less room.
enum class RegLayout { Wrapped, OneLine };

// The bytes of the file in the encoding it was read in.
std::string RegBytes(const RegFile& file, RegLayout layout);
// The same keys and values in the same order, names and data byte for byte.
bool SameRegContent(const RegFile& a, const RegFile& b);
