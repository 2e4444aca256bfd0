// The pointer, mouse and window exports of ommel.hidden.KXNativeAPI.
#include <jni.h>

#include "frame/trace_log.h"
#include "jni_support.h"
#include "pointer/pointer_control.h"

namespace {

// "Start" when made and "End" when the export returns, under the export's tag.
class TracedCall {
public:
  explicit TracedCall(const char* tag) : tag_(tag) { traceLog(tag_, "Start"); }
  ~TracedCall() { traceLog(tag_, "End"); }
  TracedCall(const TracedCall&) = delete;
  TracedCall& operator=(const TracedCall&) = delete;

private:
  const char* tag_;
};

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getPointerX(JNIEnv*, jclass) { return pointerPosition().x; }

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getPointerY(JNIEnv*, jclass) {
  const TracedCall traced("getPointerY");
  return pointerPosition().y;
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getCaretX(JNIEnv*, jclass) {
  const TracedCall traced("getCaretX");
  return caretPosition().x;
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getCaretY(JNIEnv*, jclass) {
  const TracedCall traced("getCaretY");
  return caretPosition().y;
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_setPointer(JNIEnv*, jclass, jint x, jint y) {
  const TracedCall traced("setPointer");
  movePointer(x, y);
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_jiggleMouseBySendInput(JNIEnv*, jclass) { return jiggle(); }

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_mouseDown(JNIEnv*, jclass, jint button) {
  return sendButton(button, true);
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_mouseUp(JNIEnv*, jclass, jint button) {
  return sendButton(button, false);
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_mouseDown_1SENDINPUT(JNIEnv*, jclass, jint button) {
  postButton(button, true);
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_mouseUp_1SENDINPUT(JNIEnv*, jclass, jint button) {
  postButton(button, false);
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_bringWindowToFront(JNIEnv*, jclass, jlong window) {
  return bringWindowToTop(window);
}

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_setForegroundWindow(JNIEnv*, jclass, jlong window) {
  return makeForegroundWindow(window);
}

JNIEXPORT void JNICALL Java_ommel_hidden_KXNativeAPI_setForceOnTop(JNIEnv* env, jclass, jstring windowTitle) {
  const TracedCall traced("setForceOnTop");
  const kxjni::Utf8String title(env, windowTitle);
  makeWindowTopmost(title.c_str());
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_notifyUser(JNIEnv* env, jclass, jstring windowTitle,
                                                                    jint count) {
  const TracedCall traced("notifyUser");
  const kxjni::Utf8String title(env, windowTitle);
  if (flashWindow(title.c_str(), count)) return JNI_TRUE;
  traceLog("notifyUser", "Cannot find window: %s\n", title.c_str() ? title.c_str() : "(null)");
  return JNI_FALSE;
}

} // extern "C"
