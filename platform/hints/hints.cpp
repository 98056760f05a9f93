// The hint store: the values set in this run, the environment behind them, and the checks of both.
#include "hints.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/hints/hint_table.h"

namespace {

// Set hints live in a fixed array; once it is full, SetHint drops further new names without a
// word.
constexpr int kMaxSetHints = 32;
// Set values longer than 255 characters are cut; refusal lines are compared on at most 255
// characters.
constexpr int kMaxHintText = 256;

struct SetHintValue {
  char name[32];
  char value[kMaxHintText];
};

SetHintValue setHints[kMaxSetHints];
int setHintCount = 0;
// The last value of each hint that was said to be unusable, so a hint read at every frame is
// said once.
char refused[64][kMaxHintText];
// refused is indexed by a hint's position in kHints, so it needs a line for every table entry.
static_assert(sizeof refused / sizeof refused[0] >= 32, "a line for every hint");

SetHintValue* FindSet(const char* name) {
  for (int i = 0; i < setHintCount; i++) {
    if (std::strcmp(setHints[i].name, name) == 0) return &setHints[i];
  }
  return nullptr;
}

// Names missing from the table, such as "frame-cap", are never reported. A repeat of the same bad
// text is silent, but a different bad text for the same hint is reported again and remembered in
// its place.
void Refuse(const char* name, const char* text) {
  const HintInfo* hint = FindHint(name);
  if (hint == nullptr) return;
  char* last = refused[hint - kHints];
  if (std::strncmp(last, text, kMaxHintText - 1) == 0) return;
  std::snprintf(last, kMaxHintText, "%s", text);
  char values[96];
  DescribeValues(*hint, values, sizeof values);
  std::fprintf(stderr, "vesperglen: %s=\"%s\" is not %s; the saver %s\n", name, text, values, hint->otherwise);
}

// strspn counts the leading digits, and the character after them must be the terminator, so "12a"
// and "" both fail.
bool AllDigits(const char* text, int least, int most) {
  int count = int(std::strspn(text, "0123456789"));
  return text[count] == '\0' && count >= least && count <= most;
}

// Digits only: no sign, no spaces, no base prefix.
bool ParseWhole(const char* text, long long low, long long high, long long* value) {
  // At most 18 digits keeps the value below 10^18, well inside long long, so strtoll cannot
  // overflow.
  if (!AllDigits(text, 1, 18)) return false;
  long long n = std::strtoll(text, nullptr, 10);
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

// Splits at the first lowercase 'x' and copies at most 6 width digits into a buffer so ParseWhole
// sees them alone: "1920x1080" gives 1920 and 1080, while "1920X1080" or "x1080" fail.
bool ParseSize(const char* text, long long largest, int* width, int* height) {
  const char* x = std::strchr(text, 'x');
  if (x == nullptr || x - text > 6) return false;
  char first[8] = {};
  std::memcpy(first, text, size_t(x - text));
  long long w = 0, h = 0;
  if (!ParseWhole(first, 1, largest, &w) || !ParseWhole(x + 1, 1, largest, &h)) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

// A field of `least` to `most` digits ending at `end` (or at the text's end when end is 0).
bool Field(const char** text, int least, int most, char end, int* value) {
  // Needs the digit run to end exactly at `end`. atoi reads just those digits, and the pointer
  // moves past the separator, or stops on the terminator when end is 0.
  int count = int(std::strspn(*text, "0123456789"));
  if (count < least || count > most || (*text)[count] != end) return false;
  *value = std::atoi(*text);
  *text += count + (end != '\0' ? 1 : 0);
  return true;
}

bool ParseLocalTime(const char* text, tm* time) {
  tm t{};
  const char* p = text;
  // The day is ended by a space or a 'T', not by one fixed character, so it is copied into its own
  // buffer for Field to end at the terminator.
  if (!Field(&p, 4, 4, '-', &t.tm_year) || !Field(&p, 1, 2, '-', &t.tm_mon)) return false;
  int separator = std::strcspn(p, " T");
  if (p[separator] == '\0') return false;
  char day[4] = {};
  if (separator > 2) return false;
  std::memcpy(day, p, size_t(separator));
  const char* d = day;
  if (!Field(&d, 1, 2, '\0', &t.tm_mday)) return false;
  p += separator + 1;
  if (!Field(&p, 1, 2, ':', &t.tm_hour)) return false;
  // Seconds are present only if another ':' follows the hour, which decides whether the minutes
  // end at ':' or at the text's end.
  const bool seconds = std::strchr(p, ':') != nullptr;
  if (!Field(&p, 1, 2, seconds ? ':' : '\0', &t.tm_min)) return false;
  if (seconds && !Field(&p, 1, 2, '\0', &t.tm_sec)) return false;
  if (t.tm_year < 1900 || t.tm_year > 2200 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 ||
      t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59) {
    return false;
  }
  // The fields are checked as written, then moved to tm's conventions: years since 1900 and months
  // 0 to 11. tm_isdst -1 leaves daylight saving time to mktime.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  *time = t;
  return true;
}

// 0 means unusable, because X ids are never 0. At most 10 digits, and values above 32 bits, also
// give 0. For example, "0x400001" is hex and gives 4194305.
unsigned long ParseWindowId(const char* text) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  const size_t count = std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789");
  if (count == 0 || digits[count] != '\0' || count > 10) return 0;
  const unsigned long long value = std::strtoull(digits, nullptr, hex ? 16 : 10);
  return value <= 0xFFFFFFFFull ? static_cast<unsigned long>(value) : 0;
}

// Walks the '|'-separated choices counting segments. The length check stops a prefix from
// matching: for "off|cycle|sun", "cycle" gives 1, while "cyc" gives -1.
int ChoiceIndex(const char* choices, const char* text) {
  int index = 0;
  for (const char* c = choices; *c != '\0'; index++) {
    const size_t length = std::strcspn(c, "|");
    if (std::strlen(text) == length && std::strncmp(c, text, length) == 0) return index;
    c += length + (c[length] == '|' ? 1 : 0);
  }
  return -1;
}

}  // namespace

// A null value removes the entry by moving the last one into its slot, so the order of set hints
// is not kept. An existing name is overwritten in place, and names are cut to 31 characters.
void SetHint(const char* name, const char* value) {
  SetHintValue* set = FindSet(name);
  if (value == nullptr) {
    if (set != nullptr) *set = setHints[--setHintCount];
    return;
  }
  if (set == nullptr) {
    if (setHintCount == kMaxSetHints) return;
    set = &setHints[setHintCount++];
    std::snprintf(set->name, sizeof set->name, "%s", name);
  }
  std::snprintf(set->value, sizeof set->value, "%s", value);
}

void SetHintNumber(const char* name, long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  SetHint(name, text);
}

void ClearHints() {
  setHintCount = 0;
  // Also forgets the refused texts, so the next bad value is reported again.
  std::memset(refused, 0, sizeof refused);
}

const char* HintText(const char* name) {
  // A set hint wins even when its value is empty: it then gives null without asking the
  // environment, so SetHint(name, "") hides an environment variable. Option names never fall
  // through to getenv.
  if (const SetHintValue* set = FindSet(name)) return set->value[0] != '\0' ? set->value : nullptr;
  const HintInfo* hint = FindHint(name);
  if (hint == nullptr || !FromEnvironment(*hint)) return nullptr;
  const char* text = std::getenv(name);
  return text != nullptr && text[0] != '\0' ? text : nullptr;
}

bool HintFlag(const char* name) {
  const char* text = HintText(name);
  if (text == nullptr || std::strcmp(text, "0") == 0) return false;
  // Anything other than "0" or "1" is reported but still taken as on.
  if (std::strcmp(text, "1") != 0) Refuse(name, text);
  return true;
}

long long HintNumber(const char* name, long long fallback) {
  const char* text = HintText(name);
  const HintInfo* hint = FindHint(name);
  if (text == nullptr) return fallback;
  long long value = 0;
  // Names missing from the table get the range 0 to 2^53.
  const long long low = hint != nullptr ? hint->low : 0, high = hint != nullptr ? hint->high : (1ll << 53);
  if (ParseWhole(text, low, high, &value)) return value;
  Refuse(name, text);
  return fallback;
}

int HintChoice(const char* name, int fallback) {
  const char* text = HintText(name);
  const HintInfo* hint = FindHint(name);
  // A name without choices in the table gives the fallback without a refusal line.
  if (text == nullptr || hint == nullptr || hint->choices == nullptr) return fallback;
  const int index = ChoiceIndex(hint->choices, text);
  if (index >= 0) return index;
  Refuse(name, text);
  return fallback;
}

bool HintSize(const char* name, int* width, int* height) {
  const char* text = HintText(name);
  const HintInfo* hint = FindHint(name);
  if (text == nullptr || hint == nullptr) return false;
  if (ParseSize(text, hint->high, width, height)) return true;
  Refuse(name, text);
  return false;
}

bool HintLocalTime(const char* name, tm* time) {
  const char* text = HintText(name);
  if (text == nullptr) return false;
  if (ParseLocalTime(text, time)) return true;
  Refuse(name, text);
  return false;
}

unsigned long HintWindowId(const char* name) {
  const char* text = HintText(name);
  if (text == nullptr) return 0;
  const unsigned long id = ParseWindowId(text);
  // Unset and unusable both give 0, but only an unusable value is reported.
  if (id == 0) Refuse(name, text);
  return id;
}

// Uses the same parsers as the readers above, so a value the command line accepts reads back later
// as the same value. A null text, such as an option with no argument after it, is never usable.
bool HintValueUsable(const char* name, const char* text) {
  const HintInfo* hint = FindHint(name);
  if (hint == nullptr || text == nullptr) return false;
  long long number;
  int width, height;
  tm time;
  switch (hint->kind) {
    case HintKind::kText: return text[0] != '\0';
    case HintKind::kFlag: return std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0;
    case HintKind::kNumber: return ParseWhole(text, hint->low, hint->high, &number);
    case HintKind::kChoice: return ChoiceIndex(hint->choices, text) >= 0;
    case HintKind::kSize: return ParseSize(text, hint->high, &width, &height);
    case HintKind::kLocalTime: return ParseLocalTime(text, &time);
    case HintKind::kWindowId: return ParseWindowId(text) != 0;
  }
  return false;
}
