/*
 * Calls a named no-argument void method on the listener, found through the listener's own class,
 * then reports any exception the method threw.
 */
#include "events/listener_call.h"

#include "jni_support.h"

void callListenerMethod(JNIEnv* env, jobject listener, const char* name) {
  if (!env || !listener) return;
  kxjni::LocalRef<jclass> cls(env, env->GetObjectClass(listener));
  const jmethodID method = kxjni::methodId(env, cls.get(), name, "()V");
  if (!method) return;
  env->CallVoidMethod(listener, method);
  kxjni::describeException(env);
}
