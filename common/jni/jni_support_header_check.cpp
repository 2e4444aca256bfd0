// Compiles the JNI helpers on their own, with every template instantiated once.
#include "jni_support.h"

template class kxjni::CriticalArray<jint>;
template class kxjni::ElementArray<jint>;
template class kxjni::ElementArray<jbyte>;
template class kxjni::ElementArray<jlong>;
template class kxjni::LocalRef<jobject>;
