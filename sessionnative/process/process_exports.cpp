// Exports of com.nvk.utils.NativeUtils about the library's own process and its windows.
#include <jni.h>

#include "jni_support.h"
#include "process/process_control.h"

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_is32Bit(JNIEnv*, jclass) {
  return windowsIs32Bit() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_getProcessID(JNIEnv*, jclass) {
  return static_cast<jint>(currentProcessId());
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_setProcessPriorityHigh(JNIEnv*, jclass, jint processId) {
  return setProcessPriority(processId, PriorityClass::AboveNormal) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_setProcessPriorityNormal(JNIEnv*, jclass, jint processId) {
  return setProcessPriority(processId, PriorityClass::Normal) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_com_nvk_utils_NativeUtils_getWindowsEnv(JNIEnv* env, jclass, jstring jname) {
  const kxjni::Utf8String name(env, jname);
  return kxjni::newStringUtf(env, environmentValue(name.c_str()).c_str());
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_setForceOnTop(JNIEnv* env, jclass, jstring jtitle) {
  const kxjni::Utf8String title(env, jtitle);
  putWindowOnTop(title.c_str());
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeUtils_notifyUser(JNIEnv* env, jclass, jstring jtitle, jint count) {
  const kxjni::Utf8String title(env, jtitle);
  return flashWindow(title.c_str(), count) ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"
