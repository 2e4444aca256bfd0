// The pointer, mouse and window exports, called from the test's thread as Java calls them, with their
// effects read where a user's application sees them: in a test window on a UI thread of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni_host.h"
#include "kxutils_library.h"
#include "recording_window.h"
#include "wine_process.h"

namespace {

using NoArguments = jint(JNICALL*)(JNIEnv*, jclass);
using ButtonExport = jint(JNICALL*)(JNIEnv*, jclass, jint);
using ButtonVoidExport = void(JNICALL*)(JNIEnv*, jclass, jint);
using SetPointer = void(JNICALL*)(JNIEnv*, jclass, jint, jint);
using WindowExport = jint(JNICALL*)(JNIEnv*, jclass, jlong);
using SetForceOnTop = void(JNICALL*)(JNIEnv*, jclass, jstring);
using NotifyUser = jboolean(JNICALL*)(JNIEnv*, jclass, jstring, jint);

bool isButtonMessage(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK; }

std::vector<UINT> buttonMessages(const std::vector<ReceivedMessage>& messages) {
  std::vector<UINT> found;
  for (const ReceivedMessage& m : messages)
    if (isButtonMessage(m.message)) found.push_back(m.message);
  return found;
}

// The window of another thread comes to the foreground when that thread has handled the request.
bool becomesForeground(HWND window) {
  for (int i = 0; i < 500 && GetForegroundWindow() != window; ++i) Sleep(10);
  return GetForegroundWindow() == window;
}

bool isTopmost(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Handles are given out lowest free first: a fresh one shows how many the process holds.
uintptr_t freshHandleValue() {
  const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  return reinterpret_cast<uintptr_t>(event);
}

class PointerExports : public ::testing::Test {
protected:
  PointerExports() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    window.clear();
    window.activate();
  }
  void TearDown() override {
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_TRUE(host.outstandingAcquisitions().empty());
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  POINT pointer() {
    POINT p{getPointerX(env, nullptr), getPointerY(env, nullptr)};
    return p;
  }

  const KxUtilsLibrary library{windowsPathOf(KX_KXUTILS_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  RecordingWindow& window = testWindow();

  const jnihost::NativeMethod<NoArguments> getPointerX = library.method<NoArguments>("getPointerX", 8);
  const jnihost::NativeMethod<NoArguments> getPointerY = library.method<NoArguments>("getPointerY", 8);
  const jnihost::NativeMethod<NoArguments> getCaretX = library.method<NoArguments>("getCaretX", 8);
  const jnihost::NativeMethod<NoArguments> getCaretY = library.method<NoArguments>("getCaretY", 8);
  const jnihost::NativeMethod<SetPointer> setPointer = library.method<SetPointer>("setPointer", 16);
  const jnihost::NativeMethod<NoArguments> jiggle = library.method<NoArguments>("jiggleMouseBySendInput", 8);
  const jnihost::NativeMethod<ButtonExport> mouseDown = library.method<ButtonExport>("mouseDown", 12);
  const jnihost::NativeMethod<ButtonExport> mouseUp = library.method<ButtonExport>("mouseUp", 12);
  const jnihost::NativeMethod<ButtonVoidExport> mouseDownOld =
      library.method<ButtonVoidExport>("mouseDown_1SENDINPUT", 12);
  const jnihost::NativeMethod<ButtonVoidExport> mouseUpOld = library.method<ButtonVoidExport>("mouseUp_1SENDINPUT", 12);
  const jnihost::NativeMethod<WindowExport> bringWindowToFront = library.method<WindowExport>("bringWindowToFront", 16);
  const jnihost::NativeMethod<WindowExport> setForegroundWindow =
      library.method<WindowExport>("setForegroundWindow", 16);
  const jnihost::NativeMethod<SetForceOnTop> setForceOnTop = library.method<SetForceOnTop>("setForceOnTop", 12);
  const jnihost::NativeMethod<NotifyUser> notifyUser = library.method<NotifyUser>("notifyUser", 16);
};

} // namespace

// The window sees each move, and the pointer reads where it was put.
TEST_F(PointerExports, SetPointerMovesThePointerWhereTheWindowSeesIt) {
  ASSERT_TRUE(window.placePointer({500, 400}));
  for (const POINT target :
       {POINT{320, 240}, POINT{0, 0}, POINT{kTestWindowRect.right - 1, kTestWindowRect.bottom - 1}}) {
    SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.y));
    setPointer(env, nullptr, target.x, target.y);
    ASSERT_TRUE(window.sawMoveTo(target));
    ASSERT_TRUE(window.settle());
    const POINT read = pointer();
    EXPECT_EQ(read.x, target.x);
    EXPECT_EQ(read.y, target.y);
  }
}

// A relative move of zero: the pointer stays, and one event is injected.
TEST_F(PointerExports, JiggleLeavesThePointerWhereItIs) {
  ASSERT_TRUE(window.placePointer({410, 330}));
  EXPECT_EQ(jiggle(env, nullptr), 1);
  const POINT after = window.pointerAfterInputSoFar();
  EXPECT_EQ(after.x, 410);
  EXPECT_EQ(after.y, 330);
}

// Every button through both routes, then codes that have no button: these inject nothing (the
// left click sent after them is the first thing the window sees).
TEST_F(PointerExports, ButtonsArriveAtThePointerAndUnknownCodesSendNothing) {
  ASSERT_TRUE(window.placePointer({350, 260}));
  struct Button {
    int code;
    UINT down;
    UINT up;
  };
  const Button buttons[] = {
      {0, WM_LBUTTONDOWN, WM_LBUTTONUP}, {1, WM_MBUTTONDOWN, WM_MBUTTONUP}, {2, WM_RBUTTONDOWN, WM_RBUTTONUP}};
  for (const bool oldRoute : {false, true}) {
    for (const Button& b : buttons) {
      SCOPED_TRACE(std::string(oldRoute ? "mouse_event" : "SendInput") + " button " + std::to_string(b.code));
      window.clear();
      if (oldRoute) {
        mouseDownOld(env, nullptr, b.code);
        mouseUpOld(env, nullptr, b.code);
      } else {
        EXPECT_EQ(mouseDown(env, nullptr, b.code), 1);
        EXPECT_EQ(mouseUp(env, nullptr, b.code), 1);
      }
      const auto up = window.waitFor(b.up);
      ASSERT_TRUE(up);
      EXPECT_EQ(up->screen.x, 350);
      EXPECT_EQ(up->screen.y, 260);
      EXPECT_EQ(buttonMessages(window.messages()), (std::vector<UINT>{b.down, b.up}));
    }
  }

  window.clear();
  for (const int unknown : {3, 7, -1}) {
    EXPECT_EQ(mouseDown(env, nullptr, unknown), 0);
    EXPECT_EQ(mouseUp(env, nullptr, unknown), 0);
    mouseDownOld(env, nullptr, unknown);
    mouseUpOld(env, nullptr, unknown);
  }
  mouseDown(env, nullptr, 0);
  mouseUp(env, nullptr, 0);
  ASSERT_TRUE(window.waitFor(WM_LBUTTONUP));
  EXPECT_EQ(buttonMessages(window.messages()), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// The caret belongs to the focused window's thread, never to the calling Java thread, and is read
// on the screen: here in an edit field placed at (100, 60) in the window.
TEST_F(PointerExports, CaretIsTheFocusedWindowsCaretOnTheScreen) {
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
  EXPECT_EQ(getCaretX(env, nullptr), kTestWindowRect.left + 100 + 37);
  EXPECT_EQ(getCaretY(env, nullptr), kTestWindowRect.top + 60 + 12);
  window.onWindowThread([&] {
    DestroyCaret();
    DestroyWindow(field);
    SetFocus(window.handle());
  });
  EXPECT_EQ(getCaretX(env, nullptr), 0) << "no caret reads as 0";
}

// Each call follows the input desktop; none may keep a desktop handle open.
TEST_F(PointerExports, AThousandPointerCallsHoldNoHandles) {
  const auto calls = [&] {
    getPointerX(env, nullptr);
    getPointerY(env, nullptr);
    getCaretX(env, nullptr);
    setPointer(env, nullptr, 300, 300);
    mouseDown(env, nullptr, 9);
  };
  calls(); // what the system sets up once
  const uintptr_t before = freshHandleValue();
  for (int i = 0; i < 200; ++i) calls();
  EXPECT_EQ(freshHandleValue(), before);
}

TEST_F(PointerExports, WindowsComeToFrontAndStayOnTop) {
  RecordingWindow other{RECT{650, 150, 900, 400}, "Kx other window"};
  const HWND otherWindow = other.handle();
  ASSERT_NE(otherWindow, nullptr);
  SetWindowPos(otherWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_FALSE(isTopmost(otherWindow));
  window.activate();

  EXPECT_NE(setForegroundWindow(env, nullptr, reinterpret_cast<jlong>(otherWindow)), 0);
  EXPECT_TRUE(becomesForeground(otherWindow));
  EXPECT_NE(bringWindowToFront(env, nullptr, reinterpret_cast<jlong>(window.handle())), 0);

  setForceOnTop(env, nullptr, host.newString("Kx no such window"));
  setForceOnTop(env, nullptr, nullptr);
  EXPECT_FALSE(isTopmost(otherWindow));
  setForceOnTop(env, nullptr, host.newString("Kx other window"));
  EXPECT_TRUE(isTopmost(otherWindow));
}

// The answer is whether a window was found (and flashed), whatever its caption showed before.
TEST_F(PointerExports, NotifyUserAnswersWhetherTheWindowWasFound) {
  RecordingWindow other{RECT{650, 150, 900, 400}, "Kx other window"};
  window.activate();
  ASSERT_TRUE(becomesForeground(window.handle()));
  EXPECT_TRUE(notifyUser(env, nullptr, host.newString("Kx other window"), 2));
  EXPECT_TRUE(notifyUser(env, nullptr, host.newString("Kx recording window"), 1));
  EXPECT_FALSE(notifyUser(env, nullptr, host.newString("Kx no such window"), 2));
  EXPECT_FALSE(notifyUser(env, nullptr, nullptr, 2)) << "a null title finds no window";
}
