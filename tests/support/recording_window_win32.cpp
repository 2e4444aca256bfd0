/*
 * Runs a topmost popup window on its own thread and records the mouse, key and character messages
 * it receives, so tests can inject input and then wait until it arrives. The constructor starts
 * the thread and blocks until run has created the window and published its handle. The destructor
 * closes the window, which ends the message loop, and then joins the thread. procedure passes each
 * chosen message to record, which appends it under lock_ and wakes arrived_, the condition that
 * waitFor and its wrappers block on. Work that must run on the window's thread goes through
 * onWindowThread as a private message sent synchronously.
 */
#include <windows.h>

#include <chrono>

#include "recording_window.h"
#include "x_input.h"

namespace {

// A Unicode window: typed characters arrive as UTF-16 whatever the code page.
constexpr const wchar_t* kClassName = L"KxRecordingWindow";
// Private message for onWindowThread: its lParam points at a std::function<void()> owned by the
// sending thread.
constexpr UINT kRunWork = WM_APP + 1;

// Mouse movement, the three buttons, the vertical wheel, key messages and character messages are
// recorded; anything else passes through unrecorded.
bool recorded(UINT message) {
  switch (message) {
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_MOUSEWHEEL:
  case WM_KEYDOWN:
  case WM_KEYUP:
  case WM_SYSKEYDOWN:
  case WM_SYSKEYUP:
  case WM_CHAR:
  case WM_SYSCHAR:
    return true;
  default:
    return false;
  }
}

bool isMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

void registerClassOnce() {
  // A function-local static runs the registration once, even with several windows on several
  // threads; a failed registration returns 0 and is not tried again.
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW; // replaced per window once it knows its recorder
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
  }();
  (void)atom;
}

} // namespace

RecordingWindow& testWindow() {
  // Allocated once and never deleted, so the shared window and its thread stay up for the whole
  // process.
  static RecordingWindow* const window = new RecordingWindow(kTestWindowRect);
  return *window;
}

RecordingWindow::RecordingWindow(const RECT& rect, const std::string& title) {
  thread_ = std::thread(&RecordingWindow::run, this, rect, title);
  std::unique_lock<std::mutex> guard(lock_);
  // Returns only after run has set window_ and threadId_, even when creating the window failed.
  arrived_.wait(guard, [this] { return started_; });
}

RecordingWindow::~RecordingWindow() {
  // WM_CLOSE reaches DefWindowProcW, which destroys the window; WM_DESTROY then posts the quit
  // that ends run's loop, so join can return.
  if (window_)
    PostMessageA(window_, WM_CLOSE, 0, 0);
  else if (threadId_)
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

void RecordingWindow::run(RECT rect, std::string title) {
  registerClassOnce();
  // Widens byte by byte, which keeps ASCII exact.
  const std::wstring wideTitle(title.begin(), title.end()); // titles of tests are ASCII
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kClassName, wideTitle.c_str(), WS_POPUP, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window) {
    // USERDATA is set before the procedure is swapped in, so procedure always finds its recorder;
    // messages sent during creation went to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingWindow::procedure));
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetForegroundWindow(window);
    SetFocus(window);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = window;
    threadId_ = GetCurrentThreadId();
    started_ = true;
  }
  arrived_.notify_all();
  if (!window) return;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK RecordingWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (recorded(message)) self->record(window, message, wParam, lParam);
  switch (message) {
  // Runs the work sent by onWindowThread; SendMessageW keeps the caller blocked meanwhile, so the
  // std::function is still alive.
  case kRunWork:
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  case WM_SETCURSOR:
    // Applies only over the client area and only after showCursor has set a cursor; otherwise the
    // class cursor, the arrow, applies.
    if (LOWORD(lParam) == HTCLIENT && self->cursor_) {
      SetCursor(self->cursor_);
      return TRUE;
    }
    break;
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  default:
    break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RecordingWindow::record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ReceivedMessage received{message, wParam, lParam, {}};
  if (isMouseMessage(message)) {
    // Coordinates are signed 16-bit, so positions left of or above the origin survive: a low word
    // of 0xFFFB gives x = -5.
    received.screen = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // The wheel's position is in screen coordinates already; the others are the client's.
    if (message != WM_MOUSEWHEEL) ClientToScreen(window, &received.screen);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.push_back(received);
  }
  arrived_.notify_all();
}

std::vector<ReceivedMessage> RecordingWindow::messages() const {
  std::lock_guard<std::mutex> guard(lock_);
  return messages_;
}

void RecordingWindow::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  messages_.clear();
}

std::optional<ReceivedMessage> RecordingWindow::waitFor(const std::function<bool(const ReceivedMessage&)>& matches,
                                                        DWORD timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  std::optional<ReceivedMessage> found;
  // The predicate is tested before any wait, so a message already recorded matches at once. Each
  // wakeup scans the whole list again and the earliest match wins; found stays empty on timeout.
  arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
    for (const ReceivedMessage& m : messages_) {
      if (matches(m)) {
        found = m;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<ReceivedMessage> RecordingWindow::waitFor(UINT message, DWORD timeoutMs) const {
  return waitFor([message](const ReceivedMessage& m) { return m.message == message; }, timeoutMs);
}

bool RecordingWindow::sawMoveTo(POINT screen, DWORD timeoutMs) const {
  return waitFor(
             [screen](const ReceivedMessage& m) {
               return m.message == WM_MOUSEMOVE && m.screen.x == screen.x && m.screen.y == screen.y;
             },
             timeoutMs)
      .has_value();
}

void RecordingWindow::onWindowThread(const std::function<void()>& work) {
  // Does nothing when the window was never created.
  if (window_) SendMessageW(window_, kRunWork, 0, reinterpret_cast<LPARAM>(&work));
}

void RecordingWindow::showCursor(HCURSOR cursor) {
  onWindowThread([this, cursor] {
    cursor_ = cursor;
    // A null cursor puts back the arrow now and, with cursor_ null, leaves WM_SETCURSOR to the
    // default.
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
  });
}

bool RecordingWindow::settle() {
  // X events reach the window in order: once a key typed now has arrived, so has everything before.
  clear();
  // Clearing first means the WM_KEYUP found can only come from this press; the second clear drops
  // the shift messages so they stay out of the test's own checks.
  const bool typed = xdotool("key shift");
  const bool arrived =
      typed && waitFor([](const ReceivedMessage& m) { return m.message == WM_KEYUP && m.wParam == VK_SHIFT; });
  clear();
  return arrived;
}

bool RecordingWindow::placePointer(POINT screen) {
  // Up to three tries: each moves the pointer, flushes pending input with settle and then checks
  // where the pointer ended up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SetCursorPos(screen.x, screen.y);
    POINT now{};
    if (settle() && GetCursorPos(&now) && now.x == screen.x && now.y == screen.y) return true;
  }
  return false;
}

POINT RecordingWindow::pointerAfterInputSoFar() {
  // A wheel turn goes to the focused window wherever the pointer is, after everything injected
  // before it, and carries the pointer's position.
  clear();
  INPUT wheel{};
  wheel.type = INPUT_MOUSE;
  wheel.mi.mouseData = WHEEL_DELTA;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &wheel, sizeof(wheel));
  const auto turned = waitFor(WM_MOUSEWHEEL);
  clear();
  // Returns {-1, -1} when no wheel message arrived within waitFor's default timeout.
  return turned ? turned->screen : POINT{-1, -1};
}

void RecordingWindow::activate() {
  onWindowThread([this] {
    SetForegroundWindow(window_);
    SetFocus(window_);
  });
}
