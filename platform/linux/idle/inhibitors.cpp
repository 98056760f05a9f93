// The cookies handed out for org.freedesktop.ScreenSaver.Inhibit, each with the bus name of its
// caller, so a caller that leaves the bus without UnInhibit (a browser that crashed) takes its
// cookies with it.
#include <cstring>

#include "platform/linux/idle/idle_internal.h"

namespace {

struct Inhibitor {
  uint32_t cookie;
  char owner[kMaxBusNameLength];
};

Inhibitor inhibitors[kMaxInhibitors];
int inhibitorCount = 0;
uint32_t lastCookie = 0;

bool CookieInUse(uint32_t cookie) {
  for (int i = 0; i < inhibitorCount; i++) {
    if (inhibitors[i].cookie == cookie) return true;
  }
  return false;
}

void RemoveAt(int index) { inhibitors[index] = inhibitors[--inhibitorCount]; }

}  // namespace

uint32_t InhibitorAdd(const char* owner) {
  if (inhibitorCount == kMaxInhibitors || owner == nullptr || std::strlen(owner) >= kMaxBusNameLength) return 0;
  // Cookies are not reused while held, also once the counter wraps.
  do {
    lastCookie++;
  } while (lastCookie == 0 || CookieInUse(lastCookie));
  Inhibitor& added = inhibitors[inhibitorCount++];
  added.cookie = lastCookie;
  std::strcpy(added.owner, owner);
  return added.cookie;
}

bool InhibitorRemove(const char* owner, uint32_t cookie) {
  for (int i = 0; i < inhibitorCount; i++) {
    if (inhibitors[i].cookie != cookie) continue;
    if (std::strcmp(inhibitors[i].owner, owner) != 0) return false;
    RemoveAt(i);
    return true;
  }
  return false;
}

int InhibitorsDropOwner(const char* owner) {
  int dropped = 0;
  for (int i = inhibitorCount - 1; i >= 0; i--) {
    if (std::strcmp(inhibitors[i].owner, owner) != 0) continue;
    RemoveAt(i);
    dropped++;
  }
  return dropped;
}

bool InhibitorOwnerHolds(const char* owner) {
  for (int i = 0; i < inhibitorCount; i++) {
    if (std::strcmp(inhibitors[i].owner, owner) == 0) return true;
  }
  return false;
}

int InhibitorCount() { return inhibitorCount; }

void InhibitorsClear() { inhibitorCount = 0; }
