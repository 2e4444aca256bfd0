// A top-level test window on a UI thread of its own that records the input messages it receives,
// as the user's application would get them. The code under test runs on other threads, as Java
// calls it.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ReceivedMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  POINT screen{}; // mouse messages: the pointer position in screen coordinates
};

class RecordingWindow;

// Where testWindow() lies: large enough for every point the input tests move to (the top-left
// corner too), yet not the whole screen, which Wine would leave to a window manager.
constexpr RECT kTestWindowRect{0, 0, 1000, 800};

// The test program's window over kTestWindowRect, made on first use and kept until the program
// ends: closing a window that has been active costs Wine seconds, so suites share one.
RecordingWindow& testWindow();

class RecordingWindow {
public:
  // A window covering `rect` (screen coordinates), shown topmost, made the foreground window and
  // given the keyboard focus.
  explicit RecordingWindow(const RECT& rect, const std::string& title = "Kx recording window");
  ~RecordingWindow();
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND handle() const { return window_; }
  DWORD threadId() const { return threadId_; }

  // Mouse, wheel and key messages, WM_CHAR included, in the order they arrived.
  std::vector<ReceivedMessage> messages() const;
  void clear();

  // The first recorded message that matches, waiting for it up to timeoutMs; nothing when none came.
  std::optional<ReceivedMessage> waitFor(const std::function<bool(const ReceivedMessage&)>& matches,
                                         DWORD timeoutMs = 5000) const;
  std::optional<ReceivedMessage> waitFor(UINT message, DWORD timeoutMs = 5000) const;
  // Whether a WM_MOUSEMOVE to the screen point came (waiting for it as above).
  bool sawMoveTo(POINT screen, DWORD timeoutMs = 5000) const;

  // Runs work on the window's thread and waits for it (a caret, a cursor, the focus).
  void onWindowThread(const std::function<void()>& work);

  // The cursor shown while the pointer is over the window; null: the class's arrow.
  void showCursor(HCURSOR cursor);

  // Waits until the window has handled every event the X server made so far: a pointer that was
  // put somewhere (SetCursorPos, injected moves) is warped there in X too, and the X event of that
  // warp, handled late, would put the pointer back. The pointer must be over the window. Clears the
  // record.
  bool settle();

  // Puts the pointer at a point of the window (SetCursorPos) and waits until it stays there. An X
  // event of an earlier move, or of the window's own mapping under the pointer, handled late would
  // put it back, and Wine merges that move with a later one still queued: the later one is lost.
  // Tries again until the point holds. Clears the record.
  bool placePointer(POINT screen);

  // Where injected input has put the pointer once everything injected before this call has arrived:
  // injected input moves the pointer a little after SendInput returns. Clears the record.
  POINT pointerAfterInputSoFar();

  // Makes the window the foreground window with the focus again (after another window took it).
  void activate();

private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void run(RECT rect, std::string title);
  void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::vector<ReceivedMessage> messages_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  bool started_ = false;
  HCURSOR cursor_ = nullptr;
  std::thread thread_;
};
