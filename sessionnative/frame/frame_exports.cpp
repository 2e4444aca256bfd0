// Exports of the library frame.
#include <jni.h>

#include "frame/last_error_log.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeUtils_dumpLastError(JNIEnv*, jclass) { logLastError("LastError"); }

} // extern "C"
