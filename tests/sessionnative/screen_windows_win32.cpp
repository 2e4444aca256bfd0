/*
 * Creates a topmost popup, or a maximized captioned window, that paints itself from a copy of its
 * spec, so capture tests know every pixel it shows. The window procedure finds that copy through
 * the window's user data and draws everything while the background is erased. settle pumps the
 * calling thread's queue, the queue that carries these windows' messages. The other helpers count
 * this process's threads and list top-level windows by class, owner process and desktop.
 */
#include "screen_windows.h"

#include <tlhelp32.h>

#include <cstring>

namespace {

LRESULT CALLBACK paintedProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Null until the constructor stores the spec, so erase messages sent inside CreateWindowExA go
  // to the default procedure.
  const auto* shape = reinterpret_cast<const PaintedWindowSpec*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_ERASEBKGND && shape) {
    const HDC dc = reinterpret_cast<HDC>(w);
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH outer = CreateSolidBrush(shape->outer);
    FillRect(dc, &client, outer);
    DeleteObject(outer);
    if (shape->hasInner) {
      HBRUSH inner = CreateSolidBrush(shape->innerColour);
      FillRect(dc, &shape->inner, inner);
      DeleteObject(inner);
    }
    // Nonzero tells the system the background is erased.
    return 1;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // Validating the update region stops further WM_PAINT messages; all drawing happens on erase.
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

} // namespace

PaintedWindow::PaintedWindow(const PaintedWindowSpec& shape) : spec_(shape) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = paintedProcedure;
  windowClass.lpszClassName = "KxPaintedWindow";
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);
  const DWORD style = shape.maximized ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | (shape.layeredColourKey ? WS_EX_LAYERED : 0);
  window_ = CreateWindowExA(exStyle, "KxPaintedWindow", "painted", style, shape.rect.left, shape.rect.top,
                            shape.rect.right - shape.rect.left, shape.rect.bottom - shape.rect.top, nullptr, nullptr,
                            nullptr, nullptr);
  if (!window_) return;
  // Points at the member copy, not the caller's spec. The class has no copy or move, so this
  // address stays valid while the window lives.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&spec_));
  if (shape.layeredColourKey) SetLayeredWindowAttributes(window_, shape.outer, 0, LWA_COLORKEY);
  ShowWindow(window_, shape.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
  // Forces a second erase now that the user data is set, because the first erase found no spec.
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}

PaintedWindow::~PaintedWindow() {
  if (window_) DestroyWindow(window_);
  // Lets the destruction messages run so the window is off the screen before the next test.
  settle(50);
}

void settle(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

uint32_t javaRgb(COLORREF colour) {
  // For example, RGB(0x12, 0x34, 0x56) is 0x00563412 and comes out as 0x00123456.
  return (static_cast<uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

int threadCount() {
  // The snapshot holds the threads of every process, and the loop keeps only those this process
  // owns. The result is -1 when no snapshot can be made.
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

namespace {

struct ClassSearch {
  const char* className;
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<ClassSearch*>(context);
  char className[256] = {};
  // Class names longer than 255 characters are cut short and so never match.
  GetClassNameA(window, className, sizeof(className));
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (std::strcmp(className, search.className) == 0 && owner == search.processId) search.found.push_back(window);
  // TRUE keeps the enumeration going over every top-level window.
  return TRUE;
}

} // namespace

std::vector<HWND> windowsOfClass(const char* className, DWORD processId, HDESK desktop) {
  // A process id of 0 is replaced here, so the callback always compares against a real id.
  ClassSearch search{className, processId ? processId : GetCurrentProcessId(), {}};
  EnumDesktopWindows(desktop ? desktop : GetThreadDesktop(GetCurrentThreadId()), collect,
                     reinterpret_cast<LPARAM>(&search));
  return search.found;
}
