// The headless driver: no display. Windows keep their surfaces, so tests can read what was drawn,
// and nothing is shown; the screen has a stand-in size.
#include <time.h>

#include "platform/winsys/winsys.h"

namespace {

constexpr int kHeadlessScreenWidth = 800;
constexpr int kHeadlessScreenHeight = 600;

bool HeadlessCreate(Win32Window*) { return true; }
void HeadlessWindowCall(Win32Window*) {}
void HeadlessWindowFlag(Win32Window*, bool) {}
void HeadlessShowFrame(Win32Window*, const uint32_t*, int, int, int, bool) {}
bool HeadlessOutputSize(Win32Window*, int*, int*) { return false; }
void HeadlessPumpEvents() {}

void HeadlessWaitForEvents(DWORD milliseconds) {
  timespec pause = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

bool HeadlessPointerWindow(Win32Window**, POINT*) { return false; }

bool HeadlessScreenSize(int* width, int* height) {
  *width = kHeadlessScreenWidth;
  *height = kHeadlessScreenHeight;
  return true;
}

void HeadlessShowCursor(bool) {}

}  // namespace

const WinsysDriver winsysHeadlessDriver = {
    "headless",
    HeadlessCreate,
    HeadlessWindowCall,
    HeadlessWindowFlag,
    HeadlessWindowFlag,
    HeadlessWindowCall,
    HeadlessWindowCall,
    HeadlessWindowCall,
    HeadlessShowFrame,
    HeadlessOutputSize,
    nullptr,
    nullptr,
    nullptr,
    HeadlessPumpEvents,
    HeadlessWaitForEvents,
    HeadlessPointerWindow,
    HeadlessScreenSize,
    HeadlessShowCursor,
    false,
    nullptr,
};
