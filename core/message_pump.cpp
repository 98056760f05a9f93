#include "core/message_pump.h"

#include <windows.h>

#include "core/app_state.h"

bool HandleNextMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    quitRequested = true;
  } else {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

// The queue is looked at before each peek: an empty peek may wait for input, which start-up
// must not do.
bool QuitPending() {
  while (!quitRequested && HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0 && HandleNextMessage()) {
  }
  return quitRequested;
}
