// The seat's keyboard and pointer on the saver's surfaces become the messages Windows sends for
// the same input, to the saver window. Keys are told by their physical place (evdev codes on a
// US layout): the saver needs to know that a key was pressed, not which character it makes.
#include <unistd.h>

#include "platform/winsys/wayland/wayland_driver.h"

namespace {

constexpr WPARAM kUnmappedKey = 0xFF;
constexpr LPARAM kPreviousDownBit = LPARAM(1) << 30;
constexpr LPARAM kReleasedBit = LPARAM(1) << 31;
// Linux input event codes of the mouse buttons.
constexpr uint32_t kLeftButton = 0x110, kRightButton = 0x111, kMiddleButton = 0x112;

struct KeyMapping {
  uint32_t code;
  BYTE virtualKey;
};

const KeyMapping kKeys[] = {
    {1, VK_ESCAPE},   {14, VK_BACK},   {15, VK_TAB},     {28, VK_RETURN}, {29, VK_CONTROL}, {42, VK_SHIFT},
    {54, VK_SHIFT},   {56, VK_MENU},   {57, VK_SPACE},   {58, VK_CAPITAL}, {87, VK_F1 + 10}, {88, VK_F1 + 11},
    {96, VK_RETURN},  {97, VK_CONTROL}, {100, VK_MENU},  {102, VK_HOME},  {103, VK_UP},     {104, VK_PRIOR},
    {105, VK_LEFT},   {106, VK_RIGHT}, {107, VK_END},    {108, VK_DOWN},  {109, VK_NEXT},   {110, VK_INSERT},
    {111, VK_DELETE},
};

// The letter rows of a US keyboard, by evdev code from the row's first key.
struct LetterRow {
  uint32_t first;
  const char* letters;
};
const LetterRow kLetterRows[] = {{16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};

}  // namespace

WPARAM WaylandVirtualKey(uint32_t code) {
  if (code >= 2 && code <= 10) return WPARAM('1' + (code - 2));
  if (code == 11) return WPARAM('0');
  if (code >= 59 && code <= 68) return WPARAM(VK_F1 + (code - 59));
  for (const LetterRow& row : kLetterRows) {
    uint32_t length = 0;
    while (row.letters[length] != '\0') ++length;
    if (code >= row.first && code < row.first + length) return WPARAM(row.letters[code - row.first]);
  }
  for (const KeyMapping& mapping : kKeys) {
    if (mapping.code == code) return mapping.virtualKey;
  }
  return kUnmappedKey;
}

namespace {

struct PointerState {
  WaylandOutput* output;  // the output whose surface the pointer is on
  double x, y;  // surface-local, logical
  uint32_t enterSerial;
  WPARAM buttons;
};
PointerState pointerState;

HWND Target() {
  if (wayland.window == nullptr || wayland.background) return nullptr;
  HWND focus = Win32KeyboardTarget();
  return focus != nullptr ? focus : wayland.window->handle;
}

void Post(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  if (target == nullptr) return;
  PostMessageA(target, message, wParam, lParam);
  wayland.inputPosted = true;
}

void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
  if (wayland.window != nullptr && WaylandOutputOf(surface) != nullptr && !wayland.background) {
    Win32Activate(wayland.window->handle);
  }
}

// Focus moving between the saver's own surfaces (one per output) is no loss of activation, and a
// locker taking the keyboard ends the saver by its own input; so leaving is not reported.
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  LPARAM lParam = 1 | (LPARAM(key & 0xFF) << 16);
  if (!down) lParam |= kPreviousDownBit | kReleasedBit;
  Post(Target(), down ? WM_KEYDOWN : WM_KEYUP, WaylandVirtualKey(key), lParam);
}

void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {Keymap, KeyboardEnter, KeyboardLeave, Key, Modifiers, RepeatInfo};

// The pointer in the saver window's client pixels.
LPARAM PointerPoint() {
  const WaylandOutput* output = pointerState.output;
  const Win32Window* window = wayland.window;
  if (output == nullptr || window == nullptr || output->logicalWidth <= 0 || output->logicalHeight <= 0) return 0;
  int x = int(pointerState.x * window->surfaceWidth / output->logicalWidth);
  int y = int(pointerState.y * window->surfaceHeight / output->logicalHeight);
  return MAKELPARAM(x, y);
}

void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  pointerState.output = WaylandOutputOf(surface);
  pointerState.enterSerial = serial;
  pointerState.x = wl_fixed_to_double(x);
  pointerState.y = wl_fixed_to_double(y);
  if (WaylandCursorHidden()) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { pointerState.output = nullptr; }

void Motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointerState.x = wl_fixed_to_double(x);
  pointerState.y = wl_fixed_to_double(y);
  if (pointerState.output != nullptr) Post(Target(), WM_MOUSEMOVE, pointerState.buttons, PointerPoint());
}

void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  UINT message = 0;
  WPARAM flag = 0;
  if (button == kLeftButton) {
    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    flag = MK_LBUTTON;
  } else if (button == kRightButton) {
    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    flag = MK_RBUTTON;
  } else if (button == kMiddleButton) {
    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    flag = MK_MBUTTON;
  }
  if (message == 0) return;
  pointerState.buttons = down ? (pointerState.buttons | flag) : (pointerState.buttons & ~flag);
  Post(Target(), message, pointerState.buttons, PointerPoint());
}

void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, uint32_t) {}
void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {PointerEnter, PointerLeave, Motion,   Button,      Axis,
                                              Frame,        AxisSource,   AxisStop, AxisDiscrete, nullptr};

}  // namespace

void WaylandSeatCapabilities(uint32_t capabilities) {
  bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (keyboard && wayland.keyboard == nullptr) {
    wayland.keyboard = wl_seat_get_keyboard(wayland.seat);
    wl_keyboard_add_listener(wayland.keyboard, &kKeyboardListener, nullptr);
  } else if (!keyboard && wayland.keyboard != nullptr) {
    wl_keyboard_destroy(wayland.keyboard);
    wayland.keyboard = nullptr;
  }
  if (pointer && wayland.pointer == nullptr) {
    wayland.pointer = wl_seat_get_pointer(wayland.seat);
    wl_pointer_add_listener(wayland.pointer, &kPointerListener, nullptr);
  } else if (!pointer && wayland.pointer != nullptr) {
    wl_pointer_destroy(wayland.pointer);
    wayland.pointer = nullptr;
  }
}

void WaylandForgetPointerOutput(const WaylandOutput* output) {
  if (pointerState.output == output) pointerState.output = nullptr;
}
