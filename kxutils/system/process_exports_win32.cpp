// Process facts and control for the Java side: the process id, priorities, ending a process, the
// current folder.
#include <windows.h>

#include <jni.h>

#include "frame/last_error_trace.h"
#include "frame/trace_log.h"
#include "jni_support.h"
#include "system/process_ending_win32.h"
#include "win/owned_handle_win32.h"

namespace {

// The priority methods move one step from normal, not to the system's high and idle classes.
jboolean setPriority(const char* tag, jint processId, DWORD priorityClass) {
  traceLog(tag, "Start");
  OwnedKernelHandle opened;
  // GetCurrentProcess returns a pseudo handle that needs no closing, so opened stays empty in this
  // case.
  HANDLE process = GetCurrentProcess();
  // A process id of -1, or the caller's own id, sets the priority of this process without opening
  // it.
  if (processId != -1 && static_cast<DWORD>(processId) != GetCurrentProcessId()) {
    // Only PROCESS_SET_INFORMATION is requested, which is the right SetPriorityClass needs.
    opened.reset(OpenProcess(PROCESS_SET_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    if (!opened) {
      // The error is saved because traceLog may change it. It is restored so that traceLastError
      // reports the OpenProcess failure.
      const DWORD error = GetLastError();
      traceLog(tag, "Unable to open process %d\n", static_cast<int>(processId));
      SetLastError(error);
      traceLastError("OpenProcess");
      traceLog(tag, "End");
      return JNI_FALSE;
    }
    process = opened.get();
  }
  if (!SetPriorityClass(process, priorityClass)) {
    traceLastError("SetPriorityClass");
    traceLog(tag, "End");
    return JNI_FALSE;
  }
  traceLog(tag, "End");
  return JNI_TRUE;
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_ommel_hidden_KXNativeAPI_getProcessID(JNIEnv*, jclass) {
  traceLog("getProcessID", "Start+End");
  return static_cast<jint>(GetCurrentProcessId());
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_setProcessPriorityHigh(JNIEnv*, jclass, jint processId) {
  return setPriority("setProcessPriorityHigh", processId, ABOVE_NORMAL_PRIORITY_CLASS);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_setProcessPriorityLow(JNIEnv*, jclass, jint processId) {
  return setPriority("setProcessPriorityLow", processId, BELOW_NORMAL_PRIORITY_CLASS);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_setProcessPriorityNormal(JNIEnv*, jclass, jint processId) {
  return setPriority("setProcessPriorityNormal", processId, NORMAL_PRIORITY_CLASS);
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_terminateProcess(JNIEnv*, jclass, jint processId) {
  traceLog("terminateProcess", "Start");
  const bool ended = endProcess(static_cast<DWORD>(processId), kOrderlyExitLimitMs);
  // The last error is read before tracing can change it and is put back only on failure, so Java
  // can learn why the process did not end.
  const DWORD error = GetLastError();
  traceLog("terminateProcess", "End");
  if (!ended) SetLastError(error);
  return ended ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_ommel_hidden_KXNativeAPI_setCurrentDirectory(JNIEnv* env, jclass, jstring path) {
  traceLog("setCurrentDirectory", "Start");
  const kxjni::Utf8String folder(env, path);
  // False when the Java string could not be converted, in which case SetCurrentDirectoryA is never
  // called.
  const bool set = folder && SetCurrentDirectoryA(folder.c_str());
  traceLog("setCurrentDirectory", "End");
  return set ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"
