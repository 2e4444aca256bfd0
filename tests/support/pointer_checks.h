// Checks that the pointer exports of both libraries share, run against the test window with the
// library's exports handed in as callables. Failures are reported as gtest failures of the caller's
// test.
#pragma once

#include <functional>

#include "recording_window.h"

// The two routes a library offers for a button: `down`/`up` answer how many events they injected,
// `oldDown`/`oldUp` answer nothing.
struct ButtonRoutes {
  std::function<int(int code)> down;
  std::function<int(int code)> up;
  std::function<void(int code)> oldDown;
  std::function<void(int code)> oldUp;
};

// Every button through both routes arrives at the pointer; codes that have no button inject nothing
// (the left click sent after them is the first thing the window sees).
void checkButtonsArriveAtThePointer(RecordingWindow& window, const ButtonRoutes& routes);

// A relative move of zero: the pointer stays where it was, and one event is injected.
void checkJiggleLeavesThePointer(RecordingWindow& window, const std::function<int()>& jiggle);

// The caret belongs to the focused window's thread, never to the calling thread, and is read on the
// screen: here in a child field placed at (100, 60) in the window. No caret reads as 0.
void checkCaretIsTheFocusedWindowsCaret(RecordingWindow& window, const std::function<int()>& caretX,
                                        const std::function<int()>& caretY);
