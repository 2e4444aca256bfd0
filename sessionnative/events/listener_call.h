// Calls into the Java object that registered for events, from the library's own threads.
#pragma once

#include <jni.h>

// Calls the listener's method of that name with signature "()V" when its class has one. An exception
// the method throws is printed and cleared, a failed lookup leaves none pending, and no local
// reference is left behind: the calling thread may live on outside any Java call.
void callListenerMethod(JNIEnv* env, jobject listener, const char* name);
