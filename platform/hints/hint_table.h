// Platform-internal: every hint the saver takes from its environment or command line, with what it
// means and the values it may hold. --help, the manual page and the README list the same.
#pragma once

enum class HintKind { kText, kFlag, kNumber, kChoice, kSize, kLocalTime, kWindowId };

struct HintInfo {
  const char* name;     // the variable, or the option with two dashes
  HintKind kind;
  long long low, high;  // kNumber's range; kSize's largest side in high
  const char* choices;  // kChoice: the values, separated by '|'
  const char* form;     // the value as --help writes it
  const char* meaning;
  const char* otherwise;  // what the saver does with a value it cannot use
};

// The largest side VESPERGLEN_SIZE takes: well beyond 8K screens.
constexpr int kMaxGivenSide = 16384;

extern const HintInfo kHints[];
extern const int kHintCount;

// The entry of `name`, or null.
const HintInfo* FindHint(const char* name);
// True when `name` is read from the environment (an option of the command line is not).
bool FromEnvironment(const HintInfo& hint);
// What the hint's values look like, as the stderr line and --help say it ("a whole number from 1
// to 64"); written into text.
void DescribeValues(const HintInfo& hint, char* text, int size);
// True when `text` is a value the hint takes.
bool HintValueUsable(const char* name, const char* text);
