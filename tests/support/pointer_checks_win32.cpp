/*
 * Drives a library's pointer exports against the shared recording window and checks with gtest
 * what the window received: button messages at the placed pointer, a zero move, and caret
 * positions in screen coordinates.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pointer_checks.h"

namespace {

// WM_LBUTTONDOWN through WM_MBUTTONDBLCLK spans the left, right and middle button messages, so
// moves, wheel and key messages are filtered out.
bool isButtonMessage(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK; }

std::vector<UINT> buttonMessages(const std::vector<ReceivedMessage>& messages) {
  std::vector<UINT> found;
  for (const ReceivedMessage& m : messages)
    if (isButtonMessage(m.message)) found.push_back(m.message);
  return found;
}

} // namespace

void checkButtonsArriveAtThePointer(RecordingWindow& window, const ButtonRoutes& routes) {
  const POINT at{350, 260};
  ASSERT_TRUE(window.placePointer(at));
  struct Button {
    int code;
    UINT down;
    UINT up;
  };
  const Button buttons[] = {
      {0, WM_LBUTTONDOWN, WM_LBUTTONUP}, {1, WM_MBUTTONDOWN, WM_MBUTTONUP}, {2, WM_RBUTTONDOWN, WM_RBUTTONUP}};
  for (const bool oldRoute : {false, true}) {
    for (const Button& b : buttons) {
      SCOPED_TRACE(std::string(oldRoute ? "older route" : "SendInput") + " button " + std::to_string(b.code));
      // Clearing before each button leaves only that button's messages in the record.
      window.clear();
      if (oldRoute) {
        routes.oldDown(b.code);
        routes.oldUp(b.code);
      } else {
        EXPECT_EQ(routes.down(b.code), 1);
        EXPECT_EQ(routes.up(b.code), 1);
      }
      // Waiting for the up message gives injected input time to arrive before the record is
      // compared.
      const auto up = window.waitFor(b.up);
      ASSERT_TRUE(up);
      EXPECT_EQ(up->screen.x, at.x);
      EXPECT_EQ(up->screen.y, at.y);
      EXPECT_EQ(buttonMessages(window.messages()), (std::vector<UINT>{b.down, b.up}));
    }
  }

  window.clear();
  // The unknown codes come first, followed by a left click; had any of them injected a button, the
  // record would hold more than that click's down and up.
  for (const int unknown : {3, 7, -1}) {
    EXPECT_EQ(routes.down(unknown), 0) << "nothing injected for " << unknown;
    EXPECT_EQ(routes.up(unknown), 0);
    routes.oldDown(unknown);
    routes.oldUp(unknown);
  }
  routes.down(0);
  routes.up(0);
  ASSERT_TRUE(window.waitFor(WM_LBUTTONUP));
  EXPECT_EQ(buttonMessages(window.messages()), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

void checkJiggleLeavesThePointer(RecordingWindow& window, const std::function<int()>& jiggle) {
  ASSERT_TRUE(window.placePointer({410, 330}));
  EXPECT_EQ(jiggle(), 1);
  const POINT after = window.pointerAfterInputSoFar();
  EXPECT_EQ(after.x, 410);
  EXPECT_EQ(after.y, 330);
}

void checkCaretIsTheFocusedWindowsCaret(RecordingWindow& window, const std::function<int()>& caretX,
                                        const std::function<int()>& caretY) {
  HWND field = nullptr;
  window.onWindowThread([&] {
    field = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 100, 60, 200, 30, window.handle(), nullptr, nullptr,
                            nullptr);
    SetFocus(field);
    CreateCaret(field, nullptr, 2, 16);
    SetCaretPos(37, 12);
    ShowCaret(field);
  });
  ASSERT_NE(field, nullptr);
  RECT placed{};
  GetWindowRect(window.handle(), &placed);
  // The caret set at (37, 12) in a field placed at (100, 60) reads as the window's rectangle
  // origin plus 137 and 72.
  EXPECT_EQ(caretX(), placed.left + 100 + 37);
  EXPECT_EQ(caretY(), placed.top + 60 + 12);
  // Destroying the caret on the window's thread leaves no caret, so the final read must give 0.
  window.onWindowThread([&] {
    DestroyCaret();
    DestroyWindow(field);
    SetFocus(window.handle());
  });
  EXPECT_EQ(caretX(), 0) << "no caret reads as 0";
}
