// Dialogs from templates: creation in dialog units of the dialog's font, the dialog window's
// default processing, the modal loop of DialogBoxParamA and the dialog item calls.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/dialogs/dialog.h"
#include "platform/win32/gdi/font_render.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_internal.h"

namespace {

// Per-dialog state, allocated zeroed in Win32CreateDialog, reached through the window record's
// controlData and freed with its font on WM_NCDESTROY. EndDialog writes ended and result, and
// Win32DialogEnded reads them to end the modal loop.
struct DialogState {
  bool ended;
  INT_PTR result;
  HGDIOBJ font;
  int baseX, baseY;  // pixels per 4 horizontal and 8 vertical dialog units
  HWND controls[kMaxDialogControls];  // in template order: the tab order
  // Number of filled entries in controls; it never exceeds kMaxDialogControls because
  // CreateControls stops there.
  int controlCount;
  HWND lastFocus;  // restored when the dialog gets the focus back
};

// Gives null for unknown windows, for records with a negative classIndex and for windows with any
// other procedure, so a control's own controlData is never taken for dialog state.
DialogState* StateOf(HWND dialog) {
  Win32Window* record = Win32FindWindow(dialog);
  if (!record || record->classIndex < 0 || record->proc != Win32DialogWindowProc) return nullptr;
  return static_cast<DialogState*>(record->controlData);
}

void RegisterClass(const char* name, WNDPROC proc) {
  // Names already registered are skipped, which lets Win32RegisterControlClasses run on every
  // dialog creation.
  if (Win32FindClass(name)) return;
  WNDCLASSA windowClass = {};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

// Rounds to nearest by adding half the denominator before dividing: 100 units with a base of 6 per
// 4 give (600 + 2) / 4 = 150 pixels.
int MulDiv(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

// 8 points at 96 dots per inch, as the template's font size is meant.
int EmPixelsOfPoints(int points) { return (points * 96 + 36) / 72; }

// A negative height marks an em size in pixels. A template size of zero or less falls back to 8
// points, which gives (8 * 96 + 36) / 72 = 11 pixels, the same as kDialogFontEmPixels.
HGDIOBJ CreateDialogFont(int points) {
  Win32GdiObject* font = Win32NewGdiObject(Win32GdiKind::Font);
  if (!font) return nullptr;
  font->fontHeight = -EmPixelsOfPoints(points > 0 ? points : 8);
  font->fontWeight = 400;
  return font->handle;
}

// WS_TABSTOP is not checked here; callers that need it test it themselves.
bool CanTakeFocus(HWND control) {
  Win32Window* record = Win32FindWindow(control);
  return record && (record->style & WS_VISIBLE) && !(record->style & WS_DISABLED);
}

HWND FirstTabStop(const DialogState& state) {
  for (int i = 0; i < state.controlCount; i++) {
    Win32Window* record = Win32FindWindow(state.controls[i]);
    if (record && (record->style & WS_TABSTOP) && CanTakeFocus(state.controls[i])) return state.controls[i];
  }
  return nullptr;
}

// Centres within the owner's rectangle when the owner is a known, non-foreign window and the
// template lacks DS_CENTER, otherwise within the screen. For a 1920 by 1080 screen and a 300 by
// 200 dialog: x = (1920 - 300) / 2 = 810, y = (1080 - 200) / 2 = 440.
POINT CenteredPosition(const Win32DialogTemplate& dialogTemplate, HWND owner, int width, int height) {
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  Win32Window* ownerRecord = Win32FindWindow(owner);
  if (ownerRecord && !ownerRecord->foreign && !(dialogTemplate.style & DS_CENTER)) area = ownerRecord->rect;
  POINT position = {area.left + (area.right - area.left - width) / 2,
                    area.top + (area.bottom - area.top - height) / 2};
  // Only left and top are clamped, so a dialog larger than the area starts at 0 and reaches past
  // the far edges.
  if (position.x < 0) position.x = 0;
  if (position.y < 0) position.y = 0;
  return position;
}

// Controls are created in template order, so controls[] is the tab order, and template entries
// past kMaxDialogControls are not created. Returns false at the first control that cannot be made;
// those already made remain children for the caller's DestroyWindow.
bool CreateControls(HWND dialog, DialogState* state, const Win32DialogTemplate& dialogTemplate) {
  for (int i = 0; i < dialogTemplate.controlCount && i < kMaxDialogControls; i++) {
    const Win32DialogControl& control = dialogTemplate.controls[i];
    // Needs the dialog state already attached so the real font bases are used: with baseX 6 and
    // baseY 13, x = 10 and y = 20 units become 15 and 33 pixels.
    RECT rect = Win32MapDialogRect(dialog, {control.x, control.y, control.x + control.width,
                                            control.y + control.height});
    HWND window = CreateWindowExA(0, control.className, control.text, control.style, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) {
      std::fprintf(stderr, "vesperglen: dialog control of class \"%s\" could not be created\n",
                   control.className);
      return false;
    }
    state->controls[state->controlCount++] = window;
    // FALSE asks for no redraw; the dialog is still hidden at this point.
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  }
  return true;
}

// Walks the parent chain starting at the window itself, so the dialog counts as inside itself.
bool IsInside(HWND dialog, HWND window) {
  for (Win32Window* record = Win32FindWindow(window); record; record = Win32FindWindow(record->parent))
    if (record->handle == dialog) return true;
  return false;
}

// Keeps the focus only if it is a descendant other than the dialog, so focus in another window
// leaves lastFocus unchanged.
void RememberFocus(HWND dialog, DialogState* state) {
  HWND focus = GetFocus();
  if (focus && focus != dialog && IsInside(dialog, focus)) state->lastFocus = focus;
}

LRESULT DefaultDialogProcessing(HWND dialog, DialogState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning 1 reports the background as erased.
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(dialog, &client);
      Win32PaintRect(reinterpret_cast<HDC>(wParam), client, kFacePixel);
      return 1;
    }
    // Closing becomes a click of IDCANCEL, so the dialog procedure handles both the same way;
    // lParam is null when the dialog has no IDCANCEL item.
    case WM_CLOSE:
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) RememberFocus(dialog, state);
      break;
    case WM_SETFOCUS: {
      // Falls back to the first tab stop when lastFocus was never set or has been destroyed;
      // returning without DefWindowProcA leaves the focus on the chosen control.
      HWND target = state->lastFocus && IsWindow(state->lastFocus) ? state->lastFocus : FirstTabStop(*state);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_NCDESTROY:
      DeleteObject(state->font);
      std::free(state);
      // Clearing controlData makes StateOf return null for later messages, so
      // Win32DialogWindowProc falls back to DefWindowProcA.
      Win32FindWindow(dialog)->controlData = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

}  // namespace

void Win32RegisterControlClasses() {
  RegisterClass(WIN32_DIALOG_CLASS, Win32DialogWindowProc);
  RegisterClass("Button", Win32ButtonWindowProc);
  RegisterClass("Static", Win32StaticWindowProc);
  RegisterClass("ComboBox", Win32ComboBoxWindowProc);
  RegisterClass("msctls_trackbar32", Win32TrackbarWindowProc);
}

// A nonzero return from the dialog procedure means handled: WM_INITDIALOG returns the procedure's
// own value, and other messages return record->msgResult. Unhandled messages go to default
// processing.
LRESULT CALLBACK Win32DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Window* record = Win32FindWindow(dialog);
  DialogState* state = StateOf(dialog);
  if (!record || !state) return DefWindowProcA(dialog, message, wParam, lParam);
  // WM_NCDESTROY never reaches the dialog procedure, so default processing always frees the state.
  // dialogProc stays null until Win32CreateDialog sets it after the controls exist, so messages
  // sent during creation skip it.
  if (record->dialogProc && message != WM_NCDESTROY) {
    INT_PTR handled = record->dialogProc(dialog, message, wParam, lParam);
    if (handled) return message == WM_INITDIALOG ? handled : record->msgResult;
  }
  return DefaultDialogProcessing(dialog, state, message, wParam, lParam);
}

RECT Win32MapDialogRect(HWND dialog, RECT units) {
  DialogState* state = StateOf(dialog);
  // Without dialog state, the same 6 and 13 fallbacks as Win32CreateDialog apply. Horizontal units
  // are quarters of baseX, vertical units eighths of baseY.
  int baseX = state ? state->baseX : 6, baseY = state ? state->baseY : 13;
  return {MulDiv(units.left, baseX, 4), MulDiv(units.top, baseY, 8), MulDiv(units.right, baseX, 4),
          MulDiv(units.bottom, baseY, 8)};
}

HWND Win32CreateDialog(const Win32DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc, LPARAM initParam) {
  if (!dialogTemplate) return nullptr;
  Win32RegisterControlClasses();
  DialogState* state = static_cast<DialogState*>(std::calloc(1, sizeof(DialogState)));
  if (!state) return nullptr;
  state->font = CreateDialogFont(dialogTemplate->fontPoints);
  // The dialog's pixel size derives from this font's average character width and height, so the
  // font must exist before the window.
  FontMetrics metrics = FontGetMetrics(Win32FontEmPixels(state->font));
  state->baseX = metrics.averageCharWidth > 0 ? metrics.averageCharWidth : 6;
  state->baseY = metrics.height > 0 ? metrics.height : 13;
  int width = MulDiv(dialogTemplate->width, state->baseX, 4);
  int height = MulDiv(dialogTemplate->height, state->baseY, 8);
  POINT position = CenteredPosition(*dialogTemplate, owner, width, height);
  Win32Window* ownerRecord = Win32FindWindow(owner);
  // WS_VISIBLE is removed so the controls and WM_INITDIALOG are done before the dialog appears. A
  // foreign or unknown owner is replaced by no owner.
  HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, WIN32_DIALOG_CLASS,
                                dialogTemplate->caption, dialogTemplate->style & ~WS_VISIBLE,
                                position.x, position.y, width, height,
                                ownerRecord && !ownerRecord->foreign ? owner : nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  Win32Window* record = Win32FindWindow(dialog);
  if (!record) {
    // The record does not hold the state yet, so it is freed here by hand.
    DeleteObject(state->font);
    std::free(state);
    return nullptr;
  }
  // Must precede CreateControls so Win32MapDialogRect finds the real font bases.
  record->controlData = state;
  record->font = static_cast<HFONT>(state->font);
  if (!CreateControls(dialog, state, *dialogTemplate)) {
    // Destroying the dialog delivers WM_NCDESTROY, which frees the state and font through default
    // processing.
    DestroyWindow(dialog);
    return nullptr;
  }
  record->dialogProc = proc;
  HWND first = FirstTabStop(*state);
  // The procedure is called directly, not through a sent message. wParam carries the first tab
  // stop; a nonzero return gives it the focus, and zero leaves the focus to the procedure.
  if (proc && proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first)
    SetFocus(first);
  if (dialogTemplate->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

bool Win32DialogEnded(HWND dialog, INT_PTR* result) {
  DialogState* state = StateOf(dialog);
  if (!state || !state->ended) return false;
  if (result) *result = state->result;
  return true;
}

void Win32DialogTabFocus(HWND dialog, bool backwards) {
  DialogState* state = StateOf(dialog);
  if (!state || state->controlCount == 0) return;
  HWND focus = GetFocus();
  int current = -1;
  for (int i = 0; i < state->controlCount; i++)
    if (state->controls[i] == focus) current = i;
  int count = state->controlCount;
  for (int step = 1; step <= count; step++) {
    // If the focus is outside controls[], the forward search starts at index 0 and the backward
    // search at the last index; otherwise the search wraps from the focused control. With 5
    // controls, current 0 and backwards, step 1 gives ((0 - 1) % 5 + 5) % 5 = 4. At most count
    // candidates are tried, and the last one is the current control itself.
    int index = current < 0 ? (backwards ? count - step : step - 1)
                            : ((current + (backwards ? -step : step)) % count + count) % count;
    HWND candidate = state->controls[index];
    Win32Window* record = Win32FindWindow(candidate);
    if (record && (record->style & WS_TABSTOP) && CanTakeFocus(candidate)) {
      SetFocus(candidate);
      return;
    }
  }
}

// The arrow keys: the next or previous control of the focus control's group (a group runs from a
// WS_GROUP control up to the next one), skipping what cannot take the focus.
void Win32DialogGroupFocus(HWND dialog, bool backwards) {
  DialogState* state = StateOf(dialog);
  HWND focus = GetFocus();
  int current = -1;
  for (int i = 0; state && i < state->controlCount; i++)
    if (state->controls[i] == focus) current = i;
  if (current < 0) return;
  auto startsGroup = [&](int i) {
    Win32Window* record = Win32FindWindow(state->controls[i]);
    return record && (record->style & WS_GROUP);
  };
  // first walks back to the nearest WS_GROUP control or to index 0. last walks forward until the
  // next control starts a group. With WS_GROUP on controls 2 and 5 and the focus on 3: first = 2,
  // last = 4, size = 3.
  int first = current;
  while (first > 0 && !startsGroup(first)) first--;
  int last = current;
  while (last + 1 < state->controlCount && !startsGroup(last + 1)) last++;
  int size = last - first + 1;
  // step stays below size, so the focused control is never picked again and a one-control group
  // does nothing. Controls whose code is exactly DLGC_STATIC are passed over.
  for (int step = 1; step < size; step++) {
    int offset = ((current - first + (backwards ? -step : step)) % size + size) % size;
    HWND candidate = state->controls[first + offset];
    if (CanTakeFocus(candidate) && SendMessageA(candidate, WM_GETDLGCODE, 0, 0) != DLGC_STATIC) {
      SetFocus(candidate);
      return;
    }
  }
}

// Returns -1 for an unknown template, a missing display or a failed creation. Otherwise it returns
// EndDialog's result, or 0 when the loop stopped before EndDialog.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam) {
  const Win32DialogTemplate* dialogTemplate = Win32FindDialogTemplate(templateName);
  if (!dialogTemplate) return -1;
  if (!WinsysHasDisplay()) {
    std::fprintf(stderr, "vesperglen: this dialog needs a display, and none is available "
                         "(DISPLAY unset or SDL_VIDEODRIVER=dummy); nothing was changed\n");
    return -1;
  }
  HWND dialog = Win32CreateDialog(dialogTemplate, owner, dialogProc, initParam);
  if (!dialog) return -1;
  // The owner is re-enabled only if this call disabled it, so an owner that was already disabled
  // stays disabled.
  bool disableOwner = Win32FindWindow(owner) && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  INT_PTR result = 0;
  while (IsWindow(dialog) && !Win32DialogEnded(dialog, &result)) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // Reposts the quit with the same exit code so an enclosing message loop also sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (disableOwner) EnableWindow(owner, TRUE);
  // EndDialog only marks the state, so the dialog is destroyed here, after the loop.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// The window stays until DialogBoxParamA's loop sees the mark and destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  state->ended = true;
  state->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  // Only direct children are found; with duplicate ids, the first in table order wins.
  for (const Win32Window& record : win32Windows)
    if (record.handle && record.parent == dialog && record.parent && record.id == id) return record.handle;
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  return record && record->parent ? static_cast<int>(record->id) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // Without the item, the buffer is still emptied when it has room.
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, text, maxCount));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  // A missing item yields 0, the same as unchecked.
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
