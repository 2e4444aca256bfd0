// Exports of com.nvk.utils.NativeAudioUtil.
#include <jni.h>

#include "audio/audio_monitor.h"

extern "C" {

// Both exports forward to the audio monitor and hand its result codes to Java unchanged; the class
// argument is unused.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeAudioUtil_initialise(JNIEnv* env, jclass, jobject listener) {
  return initialiseAudioCapture(env, listener);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeAudioUtil_terminate(JNIEnv*, jclass) { return terminateAudioCapture(); }

} // extern "C"
