// Exports of com.nvk.utils.NativeLogicalArray. Calls before nativeSetup, or whose rows, columns or
// runs fall outside what was allocated, change nothing and read 0.
#include <jni.h>

#include <cstring>

#include "jni_support.h"
#include "logical/logical_array.h"

namespace {

// A copy between a row and a Java int array; Array is a CriticalArray or an ElementArray.
template <typename Array> void copyFromJava(jint row, const Array& elements, jint arrayOffset, jint col, jint count) {
  LogicalArray* array = logicalArray();
  if (!array || !elements) return;
  const ScanlineRun run = scanlineRunFromJava(*array, row, col, count, arrayOffset, elements.length());
  if (run.count == 0) return;
  std::memcpy(logicalArrayRowAt(*array, row, run.col), elements.data() + run.arrayOffset,
              static_cast<std::size_t>(run.count) * sizeof(jint));
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeSetup(JNIEnv*, jclass) {
  return setUpLogicalArray() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeSetSize(JNIEnv*, jclass, jint row, jint size) {
  if (LogicalArray* array = logicalArray()) logicalArraySetSize(*array, row, size);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeRelease(JNIEnv*, jclass, jint row) {
  if (LogicalArray* array = logicalArray()) logicalArrayRelease(*array, row);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeBlank(JNIEnv*, jclass, jint row) {
  if (LogicalArray* array = logicalArray()) logicalArrayBlank(*array, row);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeSet(JNIEnv*, jclass, jint row, jint col,
                                                                       jint value) {
  if (LogicalArray* array = logicalArray()) logicalArraySet(*array, row, col, value);
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeGet(JNIEnv*, jclass, jint row, jint col) {
  const LogicalArray* array = logicalArray();
  return array ? logicalArrayGet(*array, row, col) : 0;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeGetScanline(JNIEnv* env, jclass, jint row,
                                                                               jintArray jarray, jint arrayOffset,
                                                                               jint col, jint count) {
  LogicalArray* array = logicalArray();
  if (!array || !jarray) return;
  kxjni::CriticalArray<jint> elements(env, jarray);
  if (!elements) return;
  const ScanlineRun run = scanlineRunToJava(*array, row, col, count, arrayOffset, elements.length());
  if (run.count == 0) return;
  std::memcpy(elements.data() + run.arrayOffset, logicalArrayRowAt(*array, row, run.col),
              static_cast<std::size_t>(run.count) * sizeof(jint));
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeSetScanline(JNIEnv* env, jclass, jint row,
                                                                               jintArray jarray, jint arrayOffset,
                                                                               jint col, jint count) {
  if (!logicalArray() || !jarray) return;
  copyFromJava(row, kxjni::CriticalArray<jint>(env, jarray), arrayOffset, col, count);
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeLogicalArray_nativeSetScanlineSlow(JNIEnv* env, jclass, jint row,
                                                                                   jintArray jarray, jint arrayOffset,
                                                                                   jint col, jint count) {
  if (!logicalArray() || !jarray) return;
  copyFromJava(row, kxjni::ElementArray<jint>(env, jarray), arrayOffset, col, count);
}

} // extern "C"
