/*
 * Implements the "Hyperlink" window class: a child control that paints a bitmap or its centred
 * text through its own DC, turns red under a hovering mouse and opens its address through the
 * shell on a left click. Each window's state is a calloc'd HyperlinkControl kept in linkControls:
 * made on WM_CREATE, looked up by window handle on each later message and freed on WM_DESTROY.
 * Text, address and picture arrive by WM_SETTEXT, HLM_SETADDRESS and HLM_SETPICTURE.
 * RegisterHyperlinkClass must run before any such window is created, as it also makes the memory
 * DC the pictures are copied from.
 */
#include "app/hyperlink.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"

// One memory DC shared by every control; each paint selects its own picture into it first.
HDC linkBitmapDC;
// Packed: the first linkControlCount slots are in use, in order of creation.
HyperlinkControl* linkControls[kMaxLinkControls];
int linkControlCount;

namespace {

const COLORREF kLinkColor = RGB(0, 0, 200);
const COLORREF kHoverColor = RGB(200, 0, 0);
// Hover is reported after 5 ms, so the colour changes almost as soon as the mouse arrives.
const DWORD kHoverTimeMs = 5;

HyperlinkControl* FindLinkControl(HWND window) {
  // A window whose control was never made, because the array was full or calloc failed, is not
  // found and gets default handling only.
  for (int i = 0; i < linkControlCount; i++)
    if (linkControls[i]->window == window) return linkControls[i];
  return nullptr;
}

void RemoveLinkControl(HyperlinkControl* control) {
  int slot = 0;
  while (slot < linkControlCount && linkControls[slot] != control) slot++;
  if (slot == linkControlCount) return;
  // Later entries move down one to keep the array packed: removing slot 0 of three moves slots 1
  // and 2 to 0 and 1, and old slot 2 is cleared.
  for (int i = slot; i + 1 < linkControlCount; i++) linkControls[i] = linkControls[i + 1];
  linkControlCount--;
  linkControls[linkControlCount] = nullptr;
}

// Texts longer than their field are cut rather than allowed to run past it: link1 may hold one
// character more than the address field.
void CopyBounded(char* destination, int size, const char* source) {
  if (!source) source = "";
  std::strncpy(destination, source, size - 1);
  // strncpy leaves no terminator when the source fills the field, so the last byte is forced to 0:
  // size 4 and "abcdef" give "abc".
  destination[size - 1] = 0;
}

void RequestHoverAndLeave(HWND window) {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = window;
  track.dwHoverTime = kHoverTimeMs;
  _TrackMouseEvent(&track);
}

void CreateLinkControl(HWND window) {
  // Past kMaxLinkControls the window still exists but keeps no state.
  if (linkControlCount >= kMaxLinkControls) return;
  // Zeroed memory means no picture and empty text and address until they are set.
  HyperlinkControl* control = static_cast<HyperlinkControl*>(std::calloc(1, sizeof(HyperlinkControl)));
  if (!control) return;
  linkControls[linkControlCount++] = control;
  RequestHoverAndLeave(window);
  control->window = window;
  // With CS_OWNDC this DC belongs to the window for its whole life, so the settings below last for
  // every paint.
  control->dc = GetDC(window);
  SetTextColor(control->dc, kLinkColor);
  SetBkMode(control->dc, TRANSPARENT);
  SelectObject(control->dc, GetStockObject(ANSI_VAR_FONT));
  GetClientRect(window, &control->clientRect);
}

// The DC is the window's own (CS_OWNDC) and goes with the window, so it is not released here.
void DestroyLinkControl(HyperlinkControl* control) {
  RemoveLinkControl(control);
  std::free(control);
}

// A click that opens nothing would otherwise look like a click that was not seen.
void OpenAddress(HyperlinkControl* control) {
  INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", control->address, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA reports success with a value above 32; 32 or less is an error code.
  if (result > 32) return;
  const char* reason = result == ERROR_FILE_NOT_FOUND ? ": there is no such file"
                       : result == SE_ERR_NOASSOC     ? ": no program here opens it"
                                                      : "";
  // Room for the longest address plus the message; snprintf cuts anything longer.
  char text[kLinkAddressSize + 64];
  std::snprintf(text, sizeof text, "Can't open %s%s.", control->address, reason);
  MessageBoxA(GetParent(control->window), text, kProductTitle, MB_OK | MB_ICONERROR);
}

void RedrawInColor(HyperlinkControl* control, COLORREF color) {
  SetTextColor(control->dc, color);
  DrawHyperlink(control);
}

}  // namespace

ATOM RegisterHyperlinkClass() {
  WNDCLASSA windowClass = {};
  // An own DC keeps the colour, mode and font set at creation for every later paint.
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = HyperlinkWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_HAND);
  windowClass.lpszClassName = "Hyperlink";
  ATOM atom = RegisterClassA(&windowClass);
  linkBitmapDC = CreateCompatibleDC(nullptr);
  return atom;
}

void DrawHyperlink(HyperlinkControl* control) {
  const RECT& rect = control->clientRect;
  // A picture replaces the text and is copied at the client size from its top-left corner.
  if (control->picture) {
    SelectObject(linkBitmapDC, control->picture);
    BitBlt(control->dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top, linkBitmapDC, 0, 0,
           SRCCOPY);
    return;
  }
  RECT textRect = rect;
  DrawTextA(control->dc, control->text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

LRESULT CALLBACK HyperlinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    CreateLinkControl(window);
    // The state is made before default handling, so the messages that follow find it.
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HyperlinkControl* control = FindLinkControl(window);
  // Messages that arrive before WM_CREATE, such as WM_NCCREATE, take this path.
  if (!control) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      // The control is freed here; the break passes only the window on to DefWindowProcA.
      DestroyLinkControl(control);
      break;
    case WM_SETTEXT:
      CopyBounded(control->text, kLinkTextSize, reinterpret_cast<const char*>(lParam));
      // Handled without DefWindowProcA: the control's own copy is the text it paints.
      return 1;
    case WM_PAINT:
      DrawHyperlink(control);
      break;
    case WM_MOUSEMOVE:
      // Hover and leave tracking each end once reported, so every move asks for them again.
      RequestHoverAndLeave(window);
      break;
    case WM_MOUSEHOVER:
      RedrawInColor(control, kHoverColor);
      break;
    case WM_MOUSELEAVE:
      RedrawInColor(control, kLinkColor);
      break;
    case WM_LBUTTONDOWN:
      OpenAddress(control);
      break;
    case HLM_SETADDRESS:
      CopyBounded(control->address, kLinkAddressSize, reinterpret_cast<const char*>(wParam));
      return 1;
    case HLM_SETPICTURE:
      // The bitmap is only referenced here: it is neither copied nor freed.
      control->picture = reinterpret_cast<HBITMAP>(wParam);
      return 1;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
