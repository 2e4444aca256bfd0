#include <windows.h>

#include "input/input_injection_win32.h"
#include "pointer/input_desktop.h"
#include "pointer/pointer_control.h"

namespace {

HWND windowWithTitle(const char* title) { return title ? FindWindowA(nullptr, title) : nullptr; }

HWND windowOf(int64_t window) { return reinterpret_cast<HWND>(static_cast<intptr_t>(window)); }

} // namespace

ScreenPosition pointerPosition() {
  attachToInputDesktop();
  POINT point{};
  if (!GetCursorPos(&point)) return {};
  return {point.x, point.y};
}

ScreenPosition caretPosition() {
  attachToInputDesktop();
  POINT point{};
  if (!focusedCaretPosition(point)) return {};
  return {point.x, point.y};
}

void movePointer(int32_t x, int32_t y) {
  attachToInputDesktop();
  SetCursorPos(x, y);
}

int jiggle() {
  attachToInputDesktop();
  return static_cast<int>(jigglePointer());
}

int sendButton(int button, bool down) {
  attachToInputDesktop();
  return static_cast<int>(sendMouseButton(button, down));
}

void postButton(int button, bool down) {
  attachToInputDesktop();
  postMouseButton(button, down);
}

int bringWindowToTop(int64_t window) { return BringWindowToTop(windowOf(window)); }

int makeForegroundWindow(int64_t window) { return SetForegroundWindow(windowOf(window)); }

bool makeWindowTopmost(const char* title) {
  const HWND window = windowWithTitle(title);
  return window && SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool flashWindow(const char* title, int count) {
  const HWND window = windowWithTitle(title);
  if (!window) return false;
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window;
  flash.dwFlags = FLASHW_ALL;
  flash.uCount = static_cast<UINT>(count);
  flash.dwTimeout = 0;
  // The answer is whether the caption was drawn active before the call, which says nothing about
  // this call: the window was found, and that is what the caller learns.
  FlashWindowEx(&flash);
  return true;
}
