#include "hooks/key_callback.h"

bool KeyCallback::set(JNIEnv* env, jobject receiver) {
  receiver_.reset();
  processKey_ = nullptr;
  if (!receiver) return false;
  kxjni::LocalRef<jclass> cls(env, env->GetObjectClass(receiver));
  jmethodID method = kxjni::methodId(env, cls.get(), "processKey", "(IZ)V");
  if (!method || !receiver_.reset(env, receiver)) return false;
  processKey_ = method;
  return true;
}

bool KeyCallback::report(int virtualKey, bool down) const {
  if (!*this) return false;
  void* env = nullptr;
  // The hook runs on the installing thread, which the JVM attached when it called installHook.
  if (receiver_.vm()->GetEnv(&env, JNI_VERSION_1_2) != JNI_OK || !env) return false;
  JNIEnv* const jni = static_cast<JNIEnv*>(env);
  jni->CallVoidMethod(receiver_.get(), processKey_, static_cast<jint>(virtualKey), down ? JNI_TRUE : JNI_FALSE);
  if (jni->ExceptionCheck()) {
    // Left pending, the exception would break every later JNI call of this thread's loop.
    jni->ExceptionDescribe();
    jni->ExceptionClear();
  }
  return true;
}
