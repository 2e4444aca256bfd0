// The cursor exports of com.nvk.utils.NativeScreenUtil.
#include <jni.h>

#include "cursor/cursor_capture.h"
#include "cursor/cursor_pixels.h"
#include "jni_support.h"

namespace {

// Sets the named double field only when kxjni::fieldId finds it; a missing field is skipped.
void setDouble(JNIEnv* env, jclass cls, jobject object, const char* name, double value) {
  if (const jfieldID id = kxjni::fieldId(env, cls, name, "D")) env->SetDoubleField(object, id, value);
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_nvk_utils_NativeScreenUtil_cursorHasChanged(JNIEnv*, jclass) {
  return cursorChangedSinceLastCall() ? JNI_TRUE : JNI_FALSE;
}

// 0 when the description was filled; -1, with the object untouched, when there is no cursor to
// show or it cannot be read.
JNIEXPORT jint JNICALL Java_com_nvk_utils_NativeScreenUtil_getCursor(JNIEnv* env, jclass, jobject description) {
  if (!description) return -1;
  CursorPicture picture;
  if (!captureCursor(picture)) return -1;
  kxjni::LocalRef<jclass> cls(env, env->GetObjectClass(description));
  if (!cls) return -1;

  // The pixel buffer is width times height times 4 bytes, for example 4096 for a 32x32 cursor.
  const auto dataLength = static_cast<jsize>(picture.bgra.size());
  kxjni::LocalRef<jbyteArray> data(env, env->NewByteArray(dataLength));
  if (!data) {
    // The failed allocation's exception is cleared, so Java sees only the -1 result.
    kxjni::clearException(env);
    return -1;
  }
  env->SetByteArrayRegion(data.get(), 0, dataLength, reinterpret_cast<const jbyte*>(picture.bgra.data()));

  // The signature is the FNV-1a hash of the pixel bytes, so identical pictures get identical
  // signatures. Each field here is set only when it is found; missing fields are skipped and the
  // call still returns 0.
  if (const jfieldID id = kxjni::fieldId(env, cls.get(), "signature", "I"))
    env->SetIntField(description, id, static_cast<jint>(fnv1a32(picture.bgra.data(), picture.bgra.size())));
  setDouble(env, cls.get(), description, "width", picture.width);
  setDouble(env, cls.get(), description, "height", picture.height);
  setDouble(env, cls.get(), description, "hotSpotX", picture.hotSpotX);
  setDouble(env, cls.get(), description, "hotSpotY", picture.hotSpotY);
  if (const jfieldID id = kxjni::fieldId(env, cls.get(), "dataLength", "J"))
    env->SetLongField(description, id, dataLength);
  // Every picture gets the same format code, 1.
  if (const jfieldID id = kxjni::fieldId(env, cls.get(), "pixelFormat", "B")) env->SetByteField(description, id, 1);
  if (const jfieldID id = kxjni::fieldId(env, cls.get(), "data", "[B"))
    env->SetObjectField(description, id, data.get());
  return 0;
}

} // extern "C"
