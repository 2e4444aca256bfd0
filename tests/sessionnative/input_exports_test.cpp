// The input exports, called from the test's thread as Java calls them, with what they inject read
// where a user's application sees it: in the test window on a UI thread of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni_host.h"
#include "pointer_checks.h"
#include "recording_window.h"
#include "session_exports.h"
#include "wine_process.h"

namespace {

using IntInt = jint(JNICALL*)(JNIEnv*, jclass, jint, jint);
using IntExport = jint(JNICALL*)(JNIEnv*, jclass, jint);
using VoidIntExport = void(JNICALL*)(JNIEnv*, jclass, jint);
using SimulateKey = void(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jlong);
using SimulateKeyWithSendInput = jint(JNICALL*)(JNIEnv*, jclass, jint, jint, jint, jlong);
using CharExport = jshort(JNICALL*)(JNIEnv*, jclass, jchar);
using CharLayoutExport = jshort(JNICALL*)(JNIEnv*, jclass, jchar, jlong);
using BoolIntExport = jboolean(JNICALL*)(JNIEnv*, jclass, jint);

// The normalised coordinate (0..65535 over the virtual desktop) of a pixel's centre.
jint normalised(int pixel, int origin, int size) {
  return static_cast<jint>(((2LL * (pixel - origin) + 1) * 65536) / (2LL * size));
}

bool isKey(const ReceivedMessage& m, UINT message, WPARAM key) { return m.message == message && m.wParam == key; }

class InputExports : public ::testing::Test {
protected:
  InputExports() {
    host.setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    window.clear();
    window.activate();
  }
  void TearDown() override {
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(host.exceptionPending()) << host.pendingExceptionClass();
  }

  // Puts the pointer at a point of the window and waits until it is there for good.
  void pointAt(POINT p) { ASSERT_TRUE(window.placePointer(p)); }

  // The pointer read through the exports once injected moves have reached it.
  bool pointerReaches(POINT target) {
    for (int i = 0; i < 500; ++i) {
      if (getPointerX(env, nullptr) == target.x && getPointerY(env, nullptr) == target.y) return true;
      Sleep(10);
    }
    return false;
  }

  const SessionLibrary library{windowsPathOf(KX_SESSION_DLL)};
  jnihost::Host host;
  JNIEnv* env = host.env();
  std::vector<std::string> faults;
  RecordingWindow& window = testWindow();

  const jnihost::NativeMethod<IntInt> setPointerNormalized =
      library.nativeUtils<IntInt>("setPointerBySendInputNormalizedCoords", 16);
  const jnihost::NativeMethod<IntInt> setPointerBySetCursorPos =
      library.nativeUtils<IntInt>("setPointerBySetCursorPos", 16);
  const jnihost::NativeMethod<IntInt> setPointerPhysical =
      library.nativeUtils<IntInt>("setPointerBySetPhysicalCursorPos", 16);
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> jiggle =
      library.nativeUtils<jint>("jiggleMouseBySendInput");
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> getPointerX = library.nativeUtils<jint>("getPointerX");
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> getPointerY = library.nativeUtils<jint>("getPointerY");
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> getCaretX = library.nativeUtils<jint>("getCaretX");
  const jnihost::NativeMethod<SessionLibrary::NoArguments<jint>> getCaretY = library.nativeUtils<jint>("getCaretY");
  const jnihost::NativeMethod<IntExport> mouseDown = library.nativeUtils<IntExport>("mouseDownWithSENDINPUT", 12);
  const jnihost::NativeMethod<IntExport> mouseUp = library.nativeUtils<IntExport>("mouseUpWithSENDINPUT", 12);
  const jnihost::NativeMethod<VoidIntExport> mouseDownOld =
      library.nativeUtils<VoidIntExport>("mouseDownWithMOUSEEVENT", 12);
  const jnihost::NativeMethod<VoidIntExport> mouseUpOld =
      library.nativeUtils<VoidIntExport>("mouseUpWithMOUSEEVENT", 12);
  const jnihost::NativeMethod<SimulateKey> simulateKey = library.nativeUtils<SimulateKey>("simulateKey", 28);
  const jnihost::NativeMethod<SimulateKeyWithSendInput> simulateKeyWithSendInput =
      library.nativeUtils<SimulateKeyWithSendInput>("simulateKeyWithSendInput", 28);
  const jnihost::NativeMethod<IntInt> simulateCharacter = library.nativeUtils<IntInt>("simulateCharacter", 16);
  const jnihost::NativeMethod<CharExport> vkKeyScanA = library.nativeUtils<CharExport>("vkKeyScanA", 12);
  const jnihost::NativeMethod<CharExport> vkKeyScanW = library.nativeUtils<CharExport>("vkKeyScanW", 12);
  const jnihost::NativeMethod<CharLayoutExport> vkKeyScanEx = library.nativeUtils<CharLayoutExport>("vkKeyScanEx", 20);
  const jnihost::NativeMethod<IntExport> mapVirtualKey = library.nativeUtils<IntExport>("mapVirtualKey", 12);
  const jnihost::NativeMethod<BoolIntExport> isKeyStateOn = library.nativeUtils<BoolIntExport>("isKeyStateOn", 12);
};

} // namespace

// Normalised coordinates land on the pixel they name, the corners of the virtual desktop included.
// Each move is settled before the next: the X event of a move, handled late, would put the pointer
// back and take the place of the next move still queued.
TEST_F(InputExports, NormalisedCoordinatesLandExactly) {
  ASSERT_NE(setPointerNormalized, nullptr);
  pointAt({500, 400});
  const RECT desk{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                  GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const int width = desk.right - desk.left;
  const int height = desk.bottom - desk.top;
  for (const POINT target : {POINT{123, 457}, POINT{998, 799}, POINT{1, 1}}) {
    SCOPED_TRACE(std::to_string(target.x) + "," + std::to_string(target.y));
    EXPECT_EQ(setPointerNormalized(env, nullptr, normalised(target.x, desk.left, width),
                                   normalised(target.y, desk.top, height)),
              1);
    EXPECT_TRUE(window.sawMoveTo(target));
    ASSERT_TRUE(window.settle());
  }
  const POINT topLeft{desk.left, desk.top};
  EXPECT_EQ(setPointerNormalized(env, nullptr, 0, 0), 1);
  EXPECT_TRUE(pointerReaches(topLeft));
  if (PtInRect(&kTestWindowRect, topLeft)) {
    ASSERT_TRUE(window.settle());
  }
  EXPECT_EQ(setPointerNormalized(env, nullptr, 65535, 65535), 1);
  EXPECT_TRUE(pointerReaches({desk.right - 1, desk.bottom - 1}));
}

TEST_F(InputExports, CursorPositionExportsMoveThePointer) {
  pointAt({500, 400});
  for (const auto& set : {setPointerBySetCursorPos, setPointerPhysical}) {
    for (const POINT target : {POINT{222, 333}, POINT{444, 111}}) {
      EXPECT_NE(set(env, nullptr, target.x, target.y), 0);
      EXPECT_TRUE(window.sawMoveTo(target));
      ASSERT_TRUE(window.settle());
    }
  }
}

TEST_F(InputExports, JiggleLeavesThePointerWhereItIs) {
  checkJiggleLeavesThePointer(window, [&] { return jiggle(env, nullptr); });
}

TEST_F(InputExports, ButtonsArriveAtThePointerAndUnknownCodesSendNothing) {
  checkButtonsArriveAtThePointer(window, {[&](int code) { return mouseDown(env, nullptr, code); },
                                          [&](int code) { return mouseUp(env, nullptr, code); },
                                          [&](int code) { mouseDownOld(env, nullptr, code); },
                                          [&](int code) { mouseUpOld(env, nullptr, code); }});
}

// Keys by virtual key through both routes, then text by UTF-16 unit, which needs no key at all.
TEST_F(InputExports, KeysAndTextArrive) {
  EXPECT_EQ(simulateKeyWithSendInput(env, nullptr, 'Q', 0, 0, 0), 1);
  EXPECT_EQ(simulateKeyWithSendInput(env, nullptr, 'Q', 0, KEYEVENTF_KEYUP, 0), 1);
  simulateKey(env, nullptr, 'W', 0, 0, 0);
  simulateKey(env, nullptr, 'W', 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(simulateCharacter(env, nullptr, 0, 0x20AC), 1);
  EXPECT_EQ(simulateCharacter(env, nullptr, KEYEVENTF_KEYUP, 0x20AC), 1);
  EXPECT_EQ(simulateCharacter(env, nullptr, 0, 0x00E9), 1);
  EXPECT_EQ(simulateCharacter(env, nullptr, KEYEVENTF_KEYUP, 0x00E9), 1);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'Q'},     {WM_CHAR, 'q'},          {WM_KEYUP, 'Q'},         {WM_KEYDOWN, 'W'},
      {WM_CHAR, 'w'},        {WM_KEYUP, 'W'},         {WM_KEYDOWN, VK_PACKET}, {WM_CHAR, 0x20AC},
      {WM_KEYUP, VK_PACKET}, {WM_KEYDOWN, VK_PACKET}, {WM_CHAR, 0x00E9},       {WM_KEYUP, VK_PACKET}};
  // The messages arrive a little after the calls return: read them once as many as expected came.
  const auto keyMessages = [&] {
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const ReceivedMessage& m : window.messages())
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR)
        seen.push_back({m.message, m.wParam});
    return seen;
  };
  std::vector<std::pair<UINT, WPARAM>> seen = keyMessages();
  for (int wait = 0; wait < 100 && seen.size() < expected.size(); ++wait) {
    Sleep(50);
    seen = keyMessages();
  }
  EXPECT_EQ(seen, expected);
}

// Caps Lock pressed through the exports turns its toggle on and, pressed again, off.
TEST_F(InputExports, CapsLockToggle) {
  const bool before = isKeyStateOn(env, nullptr, VK_CAPITAL);
  for (const bool expected : {!before, before}) {
    window.clear();
    simulateKeyWithSendInput(env, nullptr, VK_CAPITAL, 0, 0, 0);
    simulateKeyWithSendInput(env, nullptr, VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(window.waitFor([](const ReceivedMessage& m) { return isKey(m, WM_KEYUP, VK_CAPITAL); }));
    EXPECT_EQ(isKeyStateOn(env, nullptr, VK_CAPITAL) != 0, expected);
  }
}

TEST_F(InputExports, CaretIsTheFocusedWindowsCaretOnTheScreen) {
  checkCaretIsTheFocusedWindowsCaret(
      window, [&] { return getCaretX(env, nullptr); }, [&] { return getCaretY(env, nullptr); });
}

// Translations of the US layout, which Wine always has; the A variants take the low 8 bits only.
TEST_F(InputExports, KeyTranslations) {
  const HKL usLayout = LoadKeyboardLayoutA("00000409", 0);
  struct Case {
    jchar character;
    jshort a;
    jshort w;
  };
  for (const Case& c : {Case{'a', 0x41, 0x41}, Case{'A', 0x141, 0x141}, Case{0x0161, 0x41, -1}, Case{0x20AC, -1, -1}}) {
    SCOPED_TRACE(c.character);
    EXPECT_EQ(vkKeyScanA(env, nullptr, c.character), c.a);
    EXPECT_EQ(vkKeyScanW(env, nullptr, c.character), c.w);
    EXPECT_EQ(vkKeyScanEx(env, nullptr, c.character, reinterpret_cast<jlong>(usLayout)), c.w);
  }
  EXPECT_EQ(mapVirtualKey(env, nullptr, 'A'), 0x1E);
  EXPECT_EQ(mapVirtualKey(env, nullptr, 0x100 + 'A'), 0x1E) << "only the low 8 bits count";
}
