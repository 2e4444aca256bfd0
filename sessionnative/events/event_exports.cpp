// Exports of com.nvk.utils.NativeEventUtil: the calling object is the listener.
#include <jni.h>

#include "events/event_listener.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeEventUtil_setNativeEventListener(JNIEnv* env, jobject self) {
  setEventListener(env, self);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeEventUtil_removeNativeEventListener(JNIEnv* env, jobject self) {
  (void)self;
  removeEventListener(env);
}

} // extern "C"
