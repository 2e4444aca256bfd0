#include <windows.h>

#include "input/input_injection_win32.h"
#include "input/mouse_buttons.h"

UINT sendMouseInput(DWORD flags, LONG dx, LONG dy, DWORD data) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return SendInput(1, &input, sizeof(input));
}

UINT sendKeyboardInput(WORD virtualKey, WORD scanCode, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  return SendInput(1, &input, sizeof(input));
}

UINT sendMouseButton(int button, bool down) {
  const DWORD flag = mouseButtonFlag(button, down);
  return flag ? sendMouseInput(flag) : 0;
}

void postMouseButton(int button, bool down) {
  if (const DWORD flag = mouseButtonFlag(button, down)) mouse_event(flag, 0, 0, 0, 0);
}

UINT jigglePointer() {
  POINT position{};
  if (!GetCursorPos(&position)) return 0;
  // Pixels given as absolute coordinates would be read on the 0..65535 scale and throw the pointer
  // towards the top-left corner.
  return sendMouseInput(MOUSEEVENTF_MOVE);
}

bool focusedCaretPosition(POINT& position) {
  const HWND foreground = GetForegroundWindow();
  if (!foreground) return false;
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) || !info.hwndCaret) return false;
  POINT caret{info.rcCaret.left, info.rcCaret.top};
  if (!ClientToScreen(info.hwndCaret, &caret)) return false;
  position = caret;
  return true;
}
