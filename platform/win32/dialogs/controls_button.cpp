// The "Button" class: push and default push buttons, auto check boxes (text left or right of the
// box) and group boxes.
#include "platform/win32/dialogs/dialog.h"
#include "platform/win32/win32_internal.h"

namespace {

// Side of the square check box, in pixels. PaintCheckBox centres it vertically and puts it at the
// left edge of the client area, or at the right edge with BS_LEFTTEXT.
constexpr int kCheckBoxSize = 13;

// Win32ControlState allocates this zeroed on first use, so a new button starts unchecked, not
// pushed and not tracking. It is freed on WM_NCDESTROY.
struct ButtonState {
  // A BST_ value from BM_SETCHECK or from an auto check box click. Only BST_CHECKED draws the
  // mark.
  UINT check;
  bool pushed;    // drawn pressed: mouse held inside, or Space held
  bool tracking;  // the mouse button went down on this control
};

// Allocates the state on the first call for a window. Returns null when the handle has no window
// record.
ButtonState* StateOf(HWND window) {
  return static_cast<ButtonState*>(Win32ControlState(window, sizeof(ButtonState)));
}

// BS_TYPEMASK strips modifier bits such as BS_LEFTTEXT, so comparisons see only the kind of
// button.
DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsPushButton(HWND window) {
  DWORD type = TypeOf(window);
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Compares against the registered "Button" class entry. The style test alone cannot tell a push
// button, because BS_PUSHBUTTON is zero and any other control whose low style bits are zero would
// pass it.
bool IsButtonClass(HWND window) {
  Win32Window* record = Win32FindWindow(window);
  return record && record->classIndex >= 0 &&
         &win32Classes[record->classIndex] == Win32FindClass("Button");
}

bool IsCheckBox(HWND window) {
  DWORD type = TypeOf(window);
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// A push button looks like the default one while it has the focus; the template's default button
// does when the focus is on no push button at all.
bool LooksDefault(HWND window) {
  // Example: OK is BS_DEFPUSHBUTTON and Cancel is a plain push button. With the focus on Cancel,
  // Cancel looks default and OK does not. With the focus on a check box, OK looks default again.
  HWND focus = GetFocus();
  if (focus == window) return true;
  bool focusOnPushButton = focus && GetParent(focus) == GetParent(window) &&
                           IsButtonClass(focus) && IsPushButton(focus);
  return TypeOf(window) == BS_DEFPUSHBUTTON && !focusOnPushButton;
}

// Runs on every focus change, because which push button looks default depends on where the focus
// is. It scans the whole window table for push buttons sharing this parent.
void InvalidateSiblingPushButtons(HWND window) {
  HWND parent = GetParent(window);
  for (Win32Window& record : win32Windows) {
    if (record.handle && record.parent == parent && IsButtonClass(record.handle) &&
        IsPushButton(record.handle))
      InvalidateRect(record.handle, nullptr, TRUE);
  }
}

void GetText(HWND window, char* text, int size) { GetWindowTextA(window, text, size); }

// Pushed buttons get a lighter fill and text shifted 2 pixels right and down. Default-looking
// buttons get a second highlight frame one pixel inside. The focus gets a dotted rectangle inset 3
// pixels.
void PaintPushButton(HDC dc, HWND window, const ButtonState& state, RECT client) {
  bool isDefault = LooksDefault(window);
  Win32PaintRect(dc, client, state.pushed ? 0xCCE4F7 : kButtonPixel);
  Win32PaintFrame(dc, client, isDefault || state.pushed ? kHighlightPixel : kLightBorderPixel);
  if (isDefault) Win32PaintFrame(dc, {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, kHighlightPixel);
  char text[kMaxWindowText];
  GetText(window, text, sizeof(text));
  RECT textRect = client;
  if (state.pushed) {
    textRect.left += 2;
    textRect.top += 2;
  }
  Win32PaintText(dc, window, text, textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                 IsWindowEnabled(window) ? kTextPixel : kGrayTextPixel);
  if (GetFocus() == window)
    Win32PaintFocusRect(dc, {client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
}

void PaintCheckMark(HDC dc, RECT box) {
  // Two strokes, three pixels thick, from the left middle down to the bottom third and up to
  // the top right corner.
  int left = box.left + 3, bottom = box.bottom - 4;
  // Worked case, a 13-pixel box at (0,0): left is 3 and bottom is 9. The first stroke fills
  // columns 3..5 with rows 6..8, 7..9 and 8..10. The second fills columns 6..10, rising from rows
  // 8..10 to rows 4..6.
  for (int i = 0; i < 3; i++)
    Win32PaintRect(dc, {left + i, bottom - 3 + i, left + i + 1, bottom + i}, kTextPixel);
  for (int i = 0; i < 5; i++)
    Win32PaintRect(dc, {left + 3 + i, bottom - 1 - i, left + 4 + i, bottom + 2 - i}, kTextPixel);
}

void PaintCheckBox(HDC dc, HWND window, const ButtonState& state, RECT client) {
  Win32PaintRect(dc, client, kFacePixel);
  bool leftText = (GetWindowLongPtrA(window, GWL_STYLE) & BS_LEFTTEXT) != 0;
  // Centres the box vertically. Example: a 17-pixel-high client puts boxTop 2 pixels below the
  // top.
  int boxTop = client.top + (client.bottom - client.top - kCheckBoxSize) / 2;
  int boxLeft = leftText ? client.right - kCheckBoxSize : client.left;
  RECT box = {boxLeft, boxTop, boxLeft + kCheckBoxSize, boxTop + kCheckBoxSize};
  Win32PaintRect(dc, box, state.pushed ? 0xCCE4F7 : kFieldPixel);
  Win32PaintFrame(dc, box, 0x333333);
  if (state.check == BST_CHECKED) PaintCheckMark(dc, box);
  char text[kMaxWindowText];
  GetText(window, text, sizeof(text));
  RECT textRect = client;
  // Leaves a 4-pixel gap between the box and the text, on whichever side the text sits.
  if (leftText) textRect.right = box.left - 4; else textRect.left = box.right + 4;
  Win32PaintText(dc, window, text, textRect, DT_SINGLELINE | DT_LEFT | DT_VCENTER,
                 IsWindowEnabled(window) ? kTextPixel : kGrayTextPixel);
  if (GetFocus() == window) {
    // The focus rectangle hugs the measured text width rather than the whole text rectangle. It is
    // measured with the same control font that Win32PaintText selects.
    int width = Win32TextWidth(window, text), height = Win32TextHeight(window);
    int top = client.top + (client.bottom - client.top - height) / 2;
    Win32PaintFocusRect(dc, {textRect.left - 1, top, textRect.left + width + 2, top + height});
  }
}

// Only the frame and the caption: a group box lies under the controls it groups and must not
// paint over them.
void PaintGroupBox(HDC dc, HWND window, RECT client) {
  char text[kMaxWindowText];
  GetText(window, text, sizeof(text));
  int textHeight = Win32TextHeight(window);
  // The frame starts half a text line down, so its top edge runs through the middle of the
  // caption.
  RECT frame = {client.left, client.top + textHeight / 2, client.right, client.bottom};
  Win32PaintFrame(dc, frame, kEtchPixel);
  // Without a caption, no gap is cut in the top edge.
  if (!text[0]) return;
  // Blanks the frame line under the caption, with 2 pixels of padding on each side of the text.
  RECT caption = {client.left + 6, client.top, client.left + 10 + Win32TextWidth(window, text),
                  client.top + textHeight};
  Win32PaintRect(dc, caption, kFacePixel);
  caption.left += 2;
  Win32PaintText(dc, window, text, caption, DT_SINGLELINE | DT_LEFT | DT_TOP, 0x1E3287);
}

// BeginPaint and EndPaint stay paired even without state, so the update region is validated and
// WM_PAINT is not sent again.
void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  ButtonState* state = StateOf(window);
  RECT client;
  GetClientRect(window, &client);
  if (state && dc) {
    if (TypeOf(window) == BS_GROUPBOX) PaintGroupBox(dc, window, client);
    else if (IsCheckBox(window)) PaintCheckBox(dc, window, *state, client);
    else PaintPushButton(dc, window, *state, client);
  }
  EndPaint(window, &paint);
}

// Invalidates only on a real change, so repeated mouse moves while the button is held do not
// repaint.
void SetPushed(HWND window, ButtonState* state, bool pushed) {
  if (state->pushed == pushed) return;
  state->pushed = pushed;
  InvalidateRect(window, nullptr, TRUE);
}

// An auto check box toggles before BN_CLICKED is sent, so the parent's handler reads the new state
// through BM_GETCHECK. A plain BS_CHECKBOX only notifies, and the parent must set the check
// itself.
void Click(HWND window, ButtonState* state) {
  if (TypeOf(window) == BS_AUTOCHECKBOX) {
    state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    InvalidateRect(window, nullptr, TRUE);
  }
  Win32NotifyParent(window, BN_CLICKED);
}

// Reports the template type (default or not), not the LooksDefault appearance.
LRESULT DialogCode(HWND window) {
  if (TypeOf(window) == BS_GROUPBOX) return DLGC_STATIC;
  if (!IsPushButton(window)) return DLGC_BUTTON;
  return DLGC_BUTTON | (TypeOf(window) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// Press takes the focus and the capture, so moves and the release arrive here even outside the
// button. Moving toggles the pushed look by whether the pointer is inside. Dragging off and
// releasing outside gives no click.
LRESULT OnMouse(HWND window, ButtonState* state, UINT message, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    SetFocus(window);
    SetCapture(window);
    state->tracking = true;
    SetPushed(window, state, true);
  } else if (message == WM_MOUSEMOVE && state->tracking) {
    SetPushed(window, state, Win32PointInClient(window, lParam));
  } else if (message == WM_LBUTTONUP && state->tracking) {
    state->tracking = false;
    ReleaseCapture();
    bool clicked = state->pushed && Win32PointInClient(window, lParam);
    SetPushed(window, state, false);
    if (clicked) Click(window, state);
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK Win32ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState* state = StateOf(window);
  if (!state) return DefWindowProcA(window, message, wParam, lParam);
  // Group boxes skip the mouse and Space handling below.
  bool groupBox = TypeOf(window) == BS_GROUPBOX;
  switch (message) {
    case WM_NCHITTEST:
      // Group boxes are transparent to hit testing, so clicks fall through to the controls they
      // enclose.
      return groupBox ? HTTRANSPARENT : HTCLIENT;
    case WM_ERASEBKGND:
      // Erasing is skipped. Each painter fills its own area, except the group box, whose interior
      // stays as the parent painted it.
      return 1;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_GETDLGCODE:
      return DialogCode(window);
    case WM_SETFONT:
      // The font is kept in the window record for Win32ControlFont. LOWORD(lParam) is the redraw
      // flag.
      Win32FindWindow(window)->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Win32FindWindow(window)->font);
    case WM_SETTEXT: {
      // The default procedure stores the text first, so the repaint shows the new caption.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Losing the focus while Space is held drops the pushed look, and no click follows. Sibling
      // push buttons repaint because the default look moves with the focus.
      if (message == WM_KILLFOCUS) SetPushed(window, state, false);
      InvalidateRect(window, nullptr, TRUE);
      InvalidateSiblingPushButtons(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return groupBox ? 0 : OnMouse(window, state, message, lParam);
    case WM_CAPTURECHANGED:
      state->tracking = false;
      SetPushed(window, state, false);
      return 0;
    case WM_KEYDOWN:
      // Space only pushes. The click comes on key-up, and only if the button is still pushed then.
      if (wParam == VK_SPACE && !groupBox) SetPushed(window, state, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->pushed) {
        SetPushed(window, state, false);
        Click(window, state);
      }
      return 0;
    case BM_CLICK:
      // Clicks without the pushed look; an auto check box still toggles.
      Click(window, state);
      return 0;
    case BM_GETCHECK:
      return state->check;
    case BM_SETCHECK:
      // Any value is stored, but only BST_CHECKED draws a mark.
      if (state->check != wParam) {
        state->check = static_cast<UINT>(wParam);
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_NCDESTROY:
      // Frees the state, then falls through to the default procedure.
      Win32FreeControlState(window);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

