// shlwapi's StrStrIA.
#include <shlwapi.h>

#include <cctype>

namespace {

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithIgnoringCase(LPCSTR text, LPCSTR prefix) {
  for (; *prefix != '\0'; text++, prefix++) {
    // At the end of text its zero cannot match a nonzero prefix character, so the loop stops here
    // and never reads past text's end.
    if (Lower(*text) != Lower(*prefix)) return false;
  }
  return true;
}

}  // namespace

LPSTR StrStrIA(LPCSTR text, LPCSTR search) {
  if (text == nullptr || search == nullptr) return nullptr;
  for (LPCSTR p = text;; p++) {
    if (StartsWithIgnoringCase(p, search)) return const_cast<LPSTR>(p);
    // The end is checked only after trying a match, so an empty search matches at text's first
    // character.
    if (*p == '\0') return nullptr;
  }
}
