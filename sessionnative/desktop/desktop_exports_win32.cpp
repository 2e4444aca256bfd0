// Exports of com.nvk.utils.NativeUtils for desktops, window stations and the secure attention
// sequence.
#include <windows.h>

#include <jni.h>

#include "desktop/desktop_tour_win32.h"
#include "desktop/input_desktop_win32.h"
#include "desktop/secure_attention_win32.h"

extern "C" {

// 1 when the calling thread was moved to the input desktop; 0 when it was there already or could not
// move.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_switchToInputDesktop(JNIEnv*, jclass) {
  return switchToInputDesktop() == DesktopSwitch::Moved ? 1 : 0;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_switchToNextDesktop(JNIEnv*, jclass) { switchToNextDesktop(); }

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_switchToNextWindowStation(JNIEnv*, jclass) {
  switchToNextWindowStation();
}

// Returns at once; the hot key is posted from a thread of its own.
JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_doCtrlAltDel(JNIEnv*, jclass) {
  if (HANDLE thread = startSecureAttention(kWinlogonDesktop)) CloseHandle(thread);
}

// A manual test: a desktop with a shell on it, shown for five seconds.
JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_createDesktop(JNIEnv*, jclass) {
  tryOutDesktop("MyNewDesktop", "explorer.exe", 5000);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_debugPrintWindowsSessionInfo(JNIEnv*, jclass) {
  printWindowsSessionInfo();
}

} // extern "C"
