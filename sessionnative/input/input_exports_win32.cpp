// The input exports of com.nvk.utils.NativeUtils: the remote side's mouse and keyboard injected on
// the desktop the user sees, and the input state read back. Mouse calls and the pointer and caret
// reads first move the calling thread to the input desktop (the secure desktop included); keyboard
// calls do not.
#include <windows.h>

#include <jni.h>

#include <cstdio>

#include "desktop/input_desktop_win32.h"
#include "frame/last_error_log.h"
#include "frame/system_function_win32.h"
#include "input/input_injection_win32.h"

namespace {

using SetPhysicalCursorPosFunction = BOOL(WINAPI*)(int, int);

// Looked up once: absent before Windows Vista.
SetPhysicalCursorPosFunction setPhysicalCursorPos() {
  static const SetPhysicalCursorPosFunction function =
      systemFunction<SetPhysicalCursorPosFunction>("user32", "SetPhysicalCursorPos");
  return function;
}

POINT pointerOnInputDesktop() {
  switchToInputDesktop();
  POINT point{};
  GetCursorPos(&point);
  return point;
}

POINT caretOnInputDesktop() {
  switchToInputDesktop();
  POINT point{};
  focusedCaretPosition(point);
  return point;
}

jboolean toggledOn(int virtualKey) { return (GetKeyState(virtualKey) & 1) ? JNI_TRUE : JNI_FALSE; }

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_setPointerBySendInputNormalizedCoords(JNIEnv*, jclass, jint x,
                                                                                            jint y) {
  switchToInputDesktop();
  const UINT injected = sendMouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE, x, y);
  if (!injected) logLastError("SendInput");
  return static_cast<jint>(injected);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_setPointerBySetCursorPos(JNIEnv*, jclass, jint x, jint y) {
  switchToInputDesktop();
  return SetCursorPos(x, y);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_setPointerBySetPhysicalCursorPos(JNIEnv*, jclass, jint x,
                                                                                       jint y) {
  switchToInputDesktop();
  const SetPhysicalCursorPosFunction physical = setPhysicalCursorPos();
  return physical ? physical(x, y) : SetCursorPos(x, y);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_jiggleMouseBySendInput(JNIEnv*, jclass) {
  switchToInputDesktop();
  return static_cast<jint>(jigglePointer());
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_mouseDownWithSENDINPUT(JNIEnv*, jclass, jint button) {
  switchToInputDesktop();
  return static_cast<jint>(sendMouseButton(button, true));
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_mouseUpWithSENDINPUT(JNIEnv*, jclass, jint button) {
  switchToInputDesktop();
  return static_cast<jint>(sendMouseButton(button, false));
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_mouseDownWithMOUSEEVENT(JNIEnv*, jclass, jint button) {
  switchToInputDesktop();
  postMouseButton(button, true);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_mouseUpWithMOUSEEVENT(JNIEnv*, jclass, jint button) {
  switchToInputDesktop();
  postMouseButton(button, false);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getPointerX(JNIEnv*, jclass) { return pointerOnInputDesktop().x; }
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getPointerY(JNIEnv*, jclass) { return pointerOnInputDesktop().y; }
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getCaretX(JNIEnv*, jclass) { return caretOnInputDesktop().x; }
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getCaretY(JNIEnv*, jclass) { return caretOnInputDesktop().y; }

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_simulateKey(JNIEnv*, jclass, jint vk, jint scan, jint flags,
                                                                  jlong extraInfo) {
  keybd_event(static_cast<BYTE>(vk), static_cast<BYTE>(scan), static_cast<DWORD>(flags),
              static_cast<ULONG_PTR>(extraInfo));
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_simulateKeyWithSendInput(JNIEnv*, jclass, jint vk, jint scan,
                                                                               jint flags, jlong) {
  return static_cast<jint>(
      sendKeyboardInput(static_cast<WORD>(vk), static_cast<WORD>(scan), static_cast<DWORD>(flags)));
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_simulateCharacter(JNIEnv*, jclass, jint flags, jint character) {
  return static_cast<jint>(
      sendKeyboardInput(0, static_cast<WORD>(character), static_cast<DWORD>(flags) | KEYEVENTF_UNICODE));
}

// A check by hand: switch to a window that takes typing within five seconds.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_simulateKeyWithSendInputTest(JNIEnv*, jclass) {
  Sleep(5000);
  std::printf("Pressing E\n");
  std::fflush(stdout);
  sendKeyboardInput('E', 0, 0);
  sendKeyboardInput('E', 0, KEYEVENTF_KEYUP);
  return 0;
}

JNIEXPORT jshort JNICALL Java_com_nvk_utils_NativeUtils_vkKeyScanA(JNIEnv*, jclass, jchar character) {
  return VkKeyScanA(static_cast<CHAR>(character & 0xFF));
}

JNIEXPORT jshort JNICALL Java_com_nvk_utils_NativeUtils_vkKeyScanW(JNIEnv*, jclass, jchar character) {
  return VkKeyScanW(static_cast<WCHAR>(character));
}

JNIEXPORT jshort JNICALL Java_com_nvk_utils_NativeUtils_vkKeyScanEx(JNIEnv*, jclass, jchar character,
                                                                    jlong keyboardLayout) {
  return VkKeyScanExW(static_cast<WCHAR>(character), reinterpret_cast<HKL>(static_cast<intptr_t>(keyboardLayout)));
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_mapVirtualKey(JNIEnv*, jclass, jint virtualKey) {
  return static_cast<jint>(MapVirtualKeyA(static_cast<UINT>(virtualKey & 0xFF), MAPVK_VK_TO_VSC));
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_isNumLockOn(JNIEnv*, jclass) { return toggledOn(VK_NUMLOCK); }

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_isKeyStateOn(JNIEnv*, jclass, jint virtualKey) {
  return toggledOn(virtualKey);
}

} // extern "C"
