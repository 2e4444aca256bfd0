// Windows with known colours on the test's screen, for capture tests: a plain colour, optionally a
// rectangle of another colour inside, optionally layered with a colour key. Made on the calling
// thread; settle() pumps its messages until the screen shows them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct PaintedWindowSpec {
  RECT rect{};
  COLORREF outer = 0;
  bool hasInner = false;
  RECT inner{}; // in window coordinates
  COLORREF innerColour = 0;
  bool layeredColourKey = false; // the outer colour becomes the colour key
  bool maximized = false;        // a captioned window, maximized (larger than the screen)
};

class PaintedWindow {
public:
  explicit PaintedWindow(const PaintedWindowSpec& shape);
  ~PaintedWindow();
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;
  HWND handle() const { return window_; }

private:
  PaintedWindowSpec spec_;
  HWND window_ = nullptr;
};

// Pumps this thread's messages for the given time.
void settle(DWORD milliseconds = 300);

// 0x00RRGGBB, as a capture's Java pixel holds a COLORREF (0x00BBGGRR), fourth byte dropped.
uint32_t javaRgb(COLORREF colour);

// Threads of this process now.
int threadCount();

// The windows of a class owned by a process (0: this one), on a desktop (null: the thread's own).
std::vector<HWND> windowsOfClass(const char* className, DWORD processId = 0, HDESK desktop = nullptr);
