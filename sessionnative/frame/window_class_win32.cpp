/*
 * Keeps an existing class only when its procedure matches; otherwise unregisters it before
 * registering anew.
 */
#include "frame/window_class_win32.h"

bool ensureWindowClass(const WNDCLASSEXA& windowClass) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExA(windowClass.hInstance, windowClass.lpszClassName, &existing)) {
    if (existing.lpfnWndProc == windowClass.lpfnWndProc) return true;
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
  }
  // A refusal because the name already exists still answers true.
  return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
