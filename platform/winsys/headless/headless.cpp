// The headless driver: no display. Windows keep their surfaces, so tests can read what was drawn,
// and nothing is shown; the screen has a stand-in size.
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

// Only a caught signal or the time can end the wait.
void HeadlessWaitForEvents(DWORD milliseconds) { WinsysWaitOnConnections(milliseconds); }

bool HeadlessPointerWindow(Win32Window**, POINT*) { return false; }

bool HeadlessScreenSize(int* width, int* height) {
  *width = kHeadlessScreenWidth;
  *height = kHeadlessScreenHeight;
  return true;
}

void HeadlessShowCursor(bool) {}

// Frames shown nowhere still count as seen, so recorded runs and tests draw every one.
bool HeadlessFrameSeen(Win32Window*) { return true; }

void HeadlessWaitUnseen(Win32Window*, DWORD milliseconds) { HeadlessWaitForEvents(milliseconds); }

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
    HeadlessFrameSeen,
    HeadlessWaitUnseen,    nullptr,
    nullptr,
    nullptr,    nullptr,
};
