/*
 * Converts between registry export text and RegFile. Reading decodes the bytes (UTF-16 after its
 * byte-order mark, or UTF-8 with or without one), joins continued lines and parses keys and
 * values. Writing renders the text, adds CRLF and encodes it again. ParseRegBytes records the
 * encoding, the UTF-8 mark and the line ending on the RegFile, so RegBytes writes the file back in
 * the form it was read. Key and value names match without regard to ASCII case, both in the
 * lookups and in the parser's key index, while SameRegContent compares exactly, so a save can be
 * checked by parsing its own bytes back.
 */
#include "platform/win32/registry/reg_text.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

constexpr char kHeader4[] = "REGEDIT4";
constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";

// Only ASCII A to Z are folded; bytes of UTF-8 or Latin-1 letters compare as they stand.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool SameRegName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The first match in key order wins; a parsed file never holds two keys differing only in case,
// because the parser merges them.
const RegKey* FindRegKey(const RegFile& file, const std::string& path) {
  for (const RegKey& key : file.keys) {
    if (SameRegName(key.path, path)) return &key;
  }
  return nullptr;
}

// Reuses the const search; casting const away is sound because the RegFile passed in is itself
// non-const.
RegKey* FindRegKey(RegFile* file, const std::string& path) {
  return const_cast<RegKey*>(FindRegKey(*file, path));
}

namespace {

// Parsing works on views of the file's text: a copy per line and field cost more than the parse
// itself.
using Text = std::string_view;

// Parses a quoted string at text[*i] (on the opening quote), with \\ and \" escapes.
bool ParseQuoted(Text text, size_t* i, std::string* out) {
  // On success *i moves past the closing quote; on failure it is left as it was. A backslash takes
  // whatever follows it literally, so \n inside quotes reads as a plain n.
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
  // Each byte takes about three characters ("aa,"), which sizes the reservation.
  out->reserve(text.size() / 3 + 1);
  size_t i = 0;
  auto skipSpace = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++; };
  skipSpace();
  // Blank or whitespace-only data gives zero bytes.
  if (i == text.size()) return true;
  for (;;) {
    // Each byte needs exactly two hex digits: a lone digit fails here, and so does a trailing
    // comma ("aa," leaves i at the end of the text).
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

// Strings are stored with a terminating zero. A dword needs exactly eight hex digits (6 + 8 = 14
// characters) and is stored low byte first, so dword:00000102 gives 02 01 00 00.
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
    // The type takes one to eight hex digits, so close lies between 5 and 12; "hex(7):" has close
    // 5 and type 7.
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
  // Callers pass only non-empty lines. "@" names the default value, held with an empty name;
  // ValueText writes an empty name back as "@=".
  if (line[0] == '@') {
    value->name.clear();
    i = 1;
  } else if (!ParseQuoted(line, &i, &value->name)) {
    return false;
  }
  // No space is allowed around '=', and the whole rest of the line must be the data, so text after
  // a closing quote fails in ParseData.
  if (i >= line.size() || line[i] != '=') return false;
  return ParseData(line.substr(i + 1), value);
}

Text Trimmed(Text text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == Text::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  // Removing \r as well makes CRLF files split exactly like LF ones.
  return text.substr(start, end - start + 1);
}

// Splits into logical lines: a line ending in a backslash (hex data) goes on in the next one.
std::vector<std::string> LogicalLines(Text content) {
  std::vector<std::string> lines;
  std::string current;
  size_t start = 0;
  // The <= lets the piece after the last newline be handled too; a trailing newline yields an
  // empty last line, which the parser skips.
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == Text::npos) end = content.size();
    Text line = Trimmed(content.substr(start, end - start));
    // Key lines are never continued. A continued piece loses its backslash, and each later piece
    // is trimmed before joining, so "aa,\" then "  bb" becomes "aa,bb".
    bool continued = !line.empty() && line.back() == '\\' && line[0] != '[';
    if (continued) line.remove_suffix(1);
    current += current.empty() ? line : Trimmed(line);
    if (!continued) {
      lines.push_back(std::move(current));
      current.clear();
    }
    start = end + 1;
  }
  // A file whose last line ends in a backslash still keeps that gathered line.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

// Returns an empty string when the text parses, else what is wrong with it. A file of blank
// lines, an empty one among them, holds no keys. A key named twice gathers the values of both;
// the keys are found through an index, so a file of many keys parses in linear time.
std::string ParseRegText(Text content, RegFile* file) {
  std::vector<std::string> lines = LogicalLines(content);
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) first++;
  if (first == lines.size()) return "";
  Text header = lines[first];
  if (header != kHeader4 && header != kHeader5) {
    return "not a REGEDIT4 file (first line must be REGEDIT4 or Windows Registry Editor Version 5.00)";
  }
  file->version5 = header == kHeader5;
  std::unordered_map<std::string, size_t> keyIndex;
  RegKey* current = nullptr;
  for (size_t n = first + 1; n < lines.size(); n++) {
    const std::string& line = lines[n];
    if (line.empty() || line[0] == ';') continue;
    // Numbers count logical lines, so they match the file's lines only up to the first continued
    // one.
    auto where = [n] { return "line " + std::to_string(n + 1) + ": "; };
    if (line[0] == '[') {
      // Deletion keys ("[-...]") and the empty key name ("[]") are refused rather than read.
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
        return where() + "unsupported key line " + line;
      }
      std::string path = line.substr(1, line.size() - 2);
      // The index holds the lowered path: "[A]" followed later by "[a]" adds to the first key and
      // keeps its spelling.
      auto [found, added] = keyIndex.try_emplace(Lowered(path), file->keys.size());
      if (added) file->keys.push_back(RegKey{std::move(path), {}});
      // The pointer is taken again after each push_back, because growing keys may move the
      // elements.
      current = &file->keys[found->second];
      continue;
    }
    RegValue value;
    if (current == nullptr) return where() + "value outside a key";
    if (!ParseValueLine(line, &value)) return where() + "cannot read " + line;
    // Two values of the same name in one key are both kept, in file order.
    current->values.push_back(std::move(value));
  }
  return "";
}

// ---- Encodings --------------------------------------------------------------------------

void AppendUtf8(uint32_t code, std::string* out) {
  // Utf16ToUtf8 passes at most 0x10FFFF here, so four bytes are the most ever needed.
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

// UTF-16 (after its byte-order mark) into UTF-8; false on an odd length or a lone surrogate.
bool Utf16ToUtf8(Text bytes, bool bigEndian, std::string* out) {
  if (bytes.size() % 2 != 0) return false;
  out->clear();
  out->reserve(bytes.size() / 2);
  // low selects which byte of each pair is the low one: little-endian 41 00 gives 0x0041.
  const size_t low = bigEndian ? 1 : 0;
  auto unit = [&](size_t i) {
    return uint32_t(uint8_t(bytes[i + low])) | uint32_t(uint8_t(bytes[i + 1 - low])) << 8;
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate needs another full unit after it; one at the very end fails.
      if (i + 2 >= bytes.size()) return false;
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
  // Lead patterns 110xxxxx, 1110xxxx and 11110xxx give lengths 2 to 4; continuation bytes and F8
  // or above give 0.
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
  // Overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values above 0x10FFFF are
  // refused, and *i moves only on success.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  *i += size_t(length);
  return long(code);
}

// UTF-8 into UTF-16 with a byte-order mark. Values set through the ANSI calls may hold bytes
// that are no UTF-8; each such byte is taken as the character of the same number (Latin-1).
std::string Utf8ToUtf16(Text text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  auto put = [&](uint32_t unit) {
    out += char(bigEndian ? unit >> 8 : unit & 0xFF);
    out += char(bigEndian ? unit & 0xFF : unit >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    long code = NextUtf8(text, &i);
    // A byte that starts no valid sequence stands for itself: a lone 0xE9 becomes U+00E9.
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

// ---- Writing ----------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only backslash and quote are escaped, which is exactly what ParseQuoted undoes.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool IsUtf8(Text text) {
  for (size_t i = 0; i < text.size();) {
    if (NextUtf8(text, &i) < 0) return false;
  }
  return true;
}

// A REG_SZ that round-trips as "text": one terminating zero, no other zero, no line breaks, and in
// a UTF-16 file UTF-8 only (other bytes would come back as the UTF-8 of their Latin-1 reading).
bool IsPlainString(const RegValue& value, Encoding encoding) {
  const std::vector<BYTE>& d = value.data;
  // Any other REG_SZ, such as one with an embedded zero or no terminator, falls through to hex(1)
  // so its bytes are kept as they are.
  if (value.type != REG_SZ || d.empty() || d.back() != 0) return false;
  for (size_t i = 0; i + 1 < d.size(); i++) {
    if (d[i] == 0 || d[i] == '\r' || d[i] == '\n') return false;
  }
  return encoding == Encoding::Utf8 || IsUtf8(Text(reinterpret_cast<const char*>(d.data()), d.size() - 1));
}

std::string HexData(const std::string& prefix, const std::vector<BYTE>& data, RegLayout layout) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = prefix;
  out.reserve(prefix.size() + data.size() * 3 + data.size() / 8);
  size_t column = out.size();
  for (size_t i = 0; i < data.size(); i++) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
    column += 2;
    if (i + 1 < data.size()) {
      out += ',';
      column++;
      // The prefix counts toward the first line; once the column passes 76 after a comma, a
      // backslash, newline and two spaces begin the next line. OneLine never wraps.
      if (column > 76 && layout == RegLayout::Wrapped) {
        out += "\\\n  ";
        column = 2;
      }
    }
  }
  return out;
}

std::string ValueText(const RegValue& value, Encoding encoding, RegLayout layout) {
  std::string line = value.name.empty() ? "@=" : Quoted(value.name) + "=";
  if (IsPlainString(value, encoding)) {
    return line + Quoted(std::string(value.data.begin(), value.data.end() - 1));
  }
  // Only a four-byte REG_DWORD is written as dword:; any other length goes out as hex(4) and keeps
  // its bytes.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char number[16];
    const std::vector<BYTE>& d = value.data;
    std::snprintf(number, sizeof number, "dword:%08x",
                  unsigned(d[0] | d[1] << 8 | d[2] << 16 | unsigned(d[3]) << 24));
    return line + number;
  }
  if (value.type == REG_BINARY) return HexData(line + "hex:", value.data, layout);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
  return HexData(line + prefix, value.data, layout);
}

std::string RegText(const RegFile& file, RegLayout layout) {
  // A blank line is written before each key.
  std::string text = std::string(file.version5 ? kHeader5 : kHeader4) + "\n";
  for (const RegKey& key : file.keys) {
    text += "\n[" + key.path + "]\n";
    for (const RegValue& value : key.values) text += ValueText(value, file.encoding, layout) + "\n";
  }
  return text;
}

}  // namespace

std::string RegBytes(const RegFile& file, RegLayout layout) {
  std::string text = RegText(file, layout);
  // A \r goes before every \n, including those inside wrapped hex data.
  if (file.crlf) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    text.swap(crlf);
  }
  // UTF-16 output always gets its byte-order mark from Utf8ToUtf16; byteOrderMark matters only for
  // UTF-8.
  if (file.encoding != Encoding::Utf8) return Utf8ToUtf16(text, file.encoding == Encoding::Utf16BigEndian);
  return file.byteOrderMark ? "\xEF\xBB\xBF" + text : text;
}

std::string ParseRegBytes(const std::string& bytes, RegFile* file) {
  Text body = bytes;
  std::string text;
  // compare on fewer than two bytes simply fails to match, so an empty or one-byte file falls
  // through to ParseRegText.
  bool bigEndian = body.compare(0, 2, "\xFE\xFF") == 0;
  if (bigEndian || body.compare(0, 2, "\xFF\xFE") == 0) {
    file->encoding = bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16;
    if (!Utf16ToUtf8(body.substr(2), bigEndian, &text)) return "not valid UTF-16 text";
    body = text;
  } else if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file->byteOrderMark = true;
    body.remove_prefix(3);
  }
  size_t lineEnd = body.find('\n');
  // The line ending is taken from the first line alone; a file with no newline counts as LF.
  file->crlf = lineEnd != Text::npos && lineEnd > 0 && body[lineEnd - 1] == '\r';
  return ParseRegText(body, file);
}

// Exact comparison, sensitive to case and order, unlike SameRegName; version5, encoding and crlf
// are not compared.
bool SameRegContent(const RegFile& a, const RegFile& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t k = 0; k < a.keys.size(); k++) {
    const RegKey& x = a.keys[k];
    const RegKey& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (size_t v = 0; v < x.values.size(); v++) {
      const RegValue& p = x.values[v];
      const RegValue& q = y.values[v];
      if (p.name != q.name || p.type != q.type || p.data != q.data) return false;
    }
  }
  return true;
}
