// Exports of com.nvk.utils.NativeScreenUtil and NativeUtils for screen capture. Every export that
// writes into a Java array checks the whole range against the array's real length first.
#include <windows.h>

#include <jni.h>

#include <cstdint>

#include "capture/desktop_surface_grabs_win32.h"
#include "capture/magnifier_capture_win32.h"
#include "capture/scanline.h"
#include "capture/screen_capture_win32.h"
#include "frame/debug_log.h"
#include "jni_support.h"

static_assert(sizeof(jint) == sizeof(int32_t), "Java ints are 32-bit pixels");

namespace {

int32_t* pixelsOf(const kxjni::CriticalArray<jint>& array) { return reinterpret_cast<int32_t*>(array.data()); }

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeScreenUtil_nativeUpdateGrab(JNIEnv*, jclass, jint offsetX,
                                                                                jint offsetY, jint, jint) {
  return updateGrab(offsetX, offsetY) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeScreenUtil_fetchLine(JNIEnv* env, jclass, jint x, jint y, jint count,
                                                                     jintArray dest, jint destOffset) {
  const CaptureBuffer capture = currentCapture();
  if (!capture.bits) {
    debugLog("[Capture] screenGrab is NULL!\n");
    return;
  }
  const kxjni::CriticalArray<jint> pixels(env, dest);
  if (!pixels) {
    debugLog("[Capture] destArray is NULL!\n");
    return;
  }
  copyScreenLine(capture, captureOffsetX(), captureOffsetY(), x, y, count, pixelsOf(pixels), pixels.length(),
                 destOffset);
}

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeScreenUtil_nativeIsBlank(JNIEnv*, jclass) {
  return uniformColour(currentCapture()) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_nvk_utils_NativeScreenUtil_useCaptureBLTGrabs(JNIEnv*, jclass, jboolean prefer) {
  useCaptureBltGrabs(prefer != JNI_FALSE);
}

// Only compares: neither array is changed.
JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeScreenUtil_memcmpAndMemset(JNIEnv* env, jclass, jintArray a,
                                                                               jint aOffset, jintArray b, jint bOffset,
                                                                               jint count) {
  if (!a || !b) return JNI_FALSE;
  // Both lengths first: no other JNI call is allowed once a critical region is open.
  const jint aLength = env->GetArrayLength(a);
  const jint bLength = env->GetArrayLength(b);
  if (!kxjni::rangeInside(aLength, aOffset, count) || !kxjni::rangeInside(bLength, bOffset, count)) return JNI_FALSE;
  auto* aPixels = static_cast<int32_t*>(env->GetPrimitiveArrayCritical(a, nullptr));
  if (!aPixels) {
    kxjni::clearException(env);
    return JNI_FALSE;
  }
  auto* bPixels = static_cast<int32_t*>(env->GetPrimitiveArrayCritical(b, nullptr));
  const bool equal = bPixels && intRangesEqual(aPixels, aLength, aOffset, bPixels, bLength, bOffset, count);
  if (bPixels) env->ReleasePrimitiveArrayCritical(b, bPixels, 0);
  env->ReleasePrimitiveArrayCritical(a, aPixels, 0);
  if (!bPixels) kxjni::clearException(env);
  return equal ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeScreenUtil_nativeAllScreensWidth(JNIEnv*, jclass) {
  return desktopSurfaceWidth();
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeScreenUtil_nativeAllScreensHeight(JNIEnv*, jclass) {
  return desktopSurfaceHeight();
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_windowsNativeBitmapGrabInts(JNIEnv* env, jclass, jintArray pixels,
                                                                                  jint) {
  const kxjni::CriticalArray<jint> array(env, pixels);
  if (!array) return -99;
  return grabDesktopInts(pixelsOf(array), array.length());
}

JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_windowsNativeBitmapGrabBytes(JNIEnv* env, jclass,
                                                                                   jbyteArray image, jint) {
  const kxjni::CriticalArray<jbyte> array(env, image);
  if (!array) return -99;
  return grabDesktopBmp(reinterpret_cast<uint8_t*>(array.data()), array.length());
}

// 1 when the magnifier rendered the rectangle (it may lie partly outside the desktop), 0 otherwise.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeUtils_testMagCapture(JNIEnv*, jclass, jint x, jint y, jint width,
                                                                     jint height) {
  return magnifierCapture(x, y, width, height);
}

} // extern "C"
