// Scoped JNI helpers shared by the two JNI libraries. Header-only and portable (no windows.h).
//
// Our libraries raise no Java exceptions of their own and report failure by value. Every helper
// below that fails because the JVM refused (missing class or member, out of memory) clears the
// exception the JVM raised, so the export can return its failure value and keep making legal JNI
// calls on its way out.
//
//   kxjni::Utf8String path(env, jpath);         // GetStringUTFChars / ReleaseStringUTFChars
//   if (!path) return failure;                  // null Java string: c_str() == nullptr
//   CreateFileA(path.c_str(), ...);
//   path.orEmpty();                             // "" instead of nullptr, for logging
//
//   kxjni::CriticalArray<jint> pixels(env, jpixels);   // Get/ReleasePrimitiveArrayCritical,
//   if (!pixels || !pixels.holds(offset, count)) ...   // released with mode 0 on every path;
//   pixels.data()[offset] = ...;                       // length() read before the critical section.
//   // No other JNI call while a CriticalArray is alive.
//
//   kxjni::ElementArray<jint> row(env, jrow);   // Get/Release<Type>ArrayElements, mode 0
//
//   kxjni::LocalRef<jclass> cls(env, kxjni::findClass(env, "java/awt/Rectangle"));
//   jobject obj = kxjni::newObject(env, cls.get());     // "<init>" "()V", null on failure
//   kxjni::LocalRef<jobject> item(env, env->NewObject(...));   // DeleteLocalRef; use in loops
//
//   jfieldID id = kxjni::fieldId(env, obj, "x", "I");   // nullptr when obj is null, its class
//                                                        // lacks the field, or the class is gone
//   jint x = 0;
//   if (!kxjni::getInt(env, obj, "x", &x)) return failure;
//   kxjni::setInt(env, obj, "x", 5);  kxjni::setObject(env, obj, "name", "Ljava/lang/String;", s);
//
//   jstring s = kxjni::newStringUtf(env, text);  // NewStringUTF; nullptr for null text or failure
//
//   kxjni::GlobalRef listener(env, jlistener);   // NewGlobalRef; keeps the JavaVM to delete it
//   listener.vm(); listener.get();               // for callbacks from the library's own threads
//
//   kxjni::AttachedThread attached(listener.vm(), kxjni::AttachedThread::DetachAtEnd);
//   if (JNIEnv* tenv = attached.env()) ...       // AttachCurrentThread; DetachCurrentThread at
//                                                // scope end unless StayAttached
//   kxjni::AttachedThread daemon(vm, kxjni::AttachedThread::DetachAtEnd,   // AttachCurrentThreadAsDaemon:
//                                kxjni::AttachedThread::Daemon, "Audio");  // the JVM never waits for it
//
//   tenv->CallVoidMethod(listener.get(), method);
//   kxjni::describeException(tenv);              // a callback's exception printed and cleared
#ifndef KX_JNI_SUPPORT_H
#define KX_JNI_SUPPORT_H

#include <jni.h>

#include <cstdint>

namespace kxjni {

// Clears a pending exception; true when there was one.
inline bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Prints and clears a pending exception; true when there was one. For exceptions thrown by Java
// callbacks on threads that go on making JNI calls.
inline bool describeException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

// Modified UTF-8 bytes of a Java string for the duration of a scope.
class Utf8String {
public:
  Utf8String(JNIEnv* env, jstring text) : env_(env), text_(text) {
    if (!text_) return;
    chars_ = env_->GetStringUTFChars(text_, nullptr);
    if (!chars_) clearException(env_);
  }
  ~Utf8String() {
    if (chars_) env_->ReleaseStringUTFChars(text_, chars_);
  }
  Utf8String(const Utf8String&) = delete;
  Utf8String& operator=(const Utf8String&) = delete;

  // nullptr when the Java string was null or its bytes could not be had.
  const char* c_str() const { return chars_; }
  const char* orEmpty() const { return chars_ ? chars_ : ""; }
  explicit operator bool() const { return chars_ != nullptr; }

private:
  JNIEnv* env_;
  jstring text_;
  const char* chars_ = nullptr;
};

// True when [offset, offset + count) lies inside an array of the given length.
inline bool rangeInside(jint length, jint offset, jint count) {
  if (offset < 0 || count < 0) return false;
  return static_cast<std::int64_t>(offset) + count <= length;
}

// Direct access to a primitive array's elements. Between construction and destruction no other
// JNI function may be called on this thread. Release mode 0: changes are copied back.
template <typename T> class CriticalArray {
public:
  CriticalArray(JNIEnv* env, jarray array) : env_(env), array_(array) {
    if (!array_) return;
    length_ = env_->GetArrayLength(array_);
    data_ = static_cast<T*>(env_->GetPrimitiveArrayCritical(array_, nullptr));
    if (!data_) {
      length_ = 0;
      clearException(env_);
    }
  }
  ~CriticalArray() {
    if (data_) env_->ReleasePrimitiveArrayCritical(array_, data_, 0);
  }
  CriticalArray(const CriticalArray&) = delete;
  CriticalArray& operator=(const CriticalArray&) = delete;

  T* data() const { return data_; }
  jint length() const { return length_; } // 0 when the array is null or could not be accessed
  bool holds(jint offset, jint count) const { return data_ && rangeInside(length_, offset, count); }
  explicit operator bool() const { return data_ != nullptr; }

private:
  JNIEnv* env_;
  jarray array_;
  T* data_ = nullptr;
  jint length_ = 0;
};

// Get<Type>ArrayElements / Release<Type>ArrayElements for each primitive element type.
template <typename T> struct ArrayAccess;
#define KX_JNI_ARRAY_ACCESS(T, ArrayT, Name)                                                                           \
  template <> struct ArrayAccess<T> {                                                                                  \
    using Array = ArrayT;                                                                                              \
    static T* get(JNIEnv* env, Array a) { return env->Get##Name##ArrayElements(a, nullptr); }                          \
    static void release(JNIEnv* env, Array a, T* p) { env->Release##Name##ArrayElements(a, p, 0); }                    \
  };
KX_JNI_ARRAY_ACCESS(jboolean, jbooleanArray, Boolean)
KX_JNI_ARRAY_ACCESS(jbyte, jbyteArray, Byte)
KX_JNI_ARRAY_ACCESS(jchar, jcharArray, Char)
KX_JNI_ARRAY_ACCESS(jshort, jshortArray, Short)
KX_JNI_ARRAY_ACCESS(jint, jintArray, Int)
KX_JNI_ARRAY_ACCESS(jlong, jlongArray, Long)
KX_JNI_ARRAY_ACCESS(jfloat, jfloatArray, Float)
KX_JNI_ARRAY_ACCESS(jdouble, jdoubleArray, Double)
#undef KX_JNI_ARRAY_ACCESS

// A primitive array's elements (possibly a copy), written back and released with mode 0. Unlike a
// CriticalArray, other JNI calls are allowed while it is alive.
template <typename T> class ElementArray {
public:
  using Array = typename ArrayAccess<T>::Array;
  ElementArray(JNIEnv* env, Array array) : env_(env), array_(array) {
    if (!array_) return;
    length_ = env_->GetArrayLength(array_);
    data_ = ArrayAccess<T>::get(env_, array_);
    if (!data_) {
      length_ = 0;
      clearException(env_);
    }
  }
  ~ElementArray() {
    if (data_) ArrayAccess<T>::release(env_, array_, data_);
  }
  ElementArray(const ElementArray&) = delete;
  ElementArray& operator=(const ElementArray&) = delete;

  T* data() const { return data_; }
  jint length() const { return length_; }
  bool holds(jint offset, jint count) const { return data_ && rangeInside(length_, offset, count); }
  explicit operator bool() const { return data_ != nullptr; }

private:
  JNIEnv* env_;
  Array array_;
  T* data_ = nullptr;
  jint length_ = 0;
};

// Owns a local reference; deletes it at scope end (important inside loops over many objects).
template <typename T = jobject> class LocalRef {
public:
  LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ~LocalRef() { reset(); }
  LocalRef(LocalRef&& other) noexcept : env_(other.env_), ref_(other.ref_) { other.ref_ = nullptr; }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Hands the reference over, for example as an export's result.
  [[nodiscard]] T release() {
    T ref = ref_;
    ref_ = nullptr;
    return ref;
  }
  void reset(T ref = nullptr) {
    if (ref_) env_->DeleteLocalRef(ref_);
    ref_ = ref;
  }

private:
  JNIEnv* env_;
  T ref_;
};

// Class lookup by its slash-separated name; nullptr when the class is missing.
inline jclass findClass(JNIEnv* env, const char* name) {
  jclass cls = env->FindClass(name);
  if (!cls) clearException(env);
  return cls;
}

inline jfieldID fieldId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  if (!cls) return nullptr;
  jfieldID id = env->GetFieldID(cls, name, signature);
  if (!id) clearException(env);
  return id;
}

// Field of an object's own class; nullptr for a null object or a class without the field.
inline jfieldID fieldId(JNIEnv* env, jobject obj, const char* name, const char* signature) {
  if (!obj) return nullptr;
  LocalRef<jclass> cls(env, env->GetObjectClass(obj));
  return fieldId(env, cls.get(), name, signature);
}

inline jmethodID methodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  if (!cls) return nullptr;
  jmethodID id = env->GetMethodID(cls, name, signature);
  if (!id) clearException(env);
  return id;
}

inline jmethodID staticMethodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  if (!cls) return nullptr;
  jmethodID id = env->GetStaticMethodID(cls, name, signature);
  if (!id) clearException(env);
  return id;
}

// A new object made with the class's no-argument constructor; nullptr on failure.
inline jobject newObject(JNIEnv* env, jclass cls) {
  jmethodID init = methodId(env, cls, "<init>", "()V");
  if (!init) return nullptr;
  jobject obj = env->NewObject(cls, init);
  if (!obj || clearException(env)) return nullptr;
  return obj;
}

// Field accessors by name. They return false (and change nothing) when the object is null or its
// class lacks the field.
inline bool getInt(JNIEnv* env, jobject obj, const char* name, jint* out) {
  jfieldID id = fieldId(env, obj, name, "I");
  if (!id) return false;
  *out = env->GetIntField(obj, id);
  return true;
}

inline bool setInt(JNIEnv* env, jobject obj, const char* name, jint value) {
  jfieldID id = fieldId(env, obj, name, "I");
  if (!id) return false;
  env->SetIntField(obj, id, value);
  return true;
}

inline bool getLong(JNIEnv* env, jobject obj, const char* name, jlong* out) {
  jfieldID id = fieldId(env, obj, name, "J");
  if (!id) return false;
  *out = env->GetLongField(obj, id);
  return true;
}

inline bool setLong(JNIEnv* env, jobject obj, const char* name, jlong value) {
  jfieldID id = fieldId(env, obj, name, "J");
  if (!id) return false;
  env->SetLongField(obj, id, value);
  return true;
}

inline bool setBoolean(JNIEnv* env, jobject obj, const char* name, bool value) {
  jfieldID id = fieldId(env, obj, name, "Z");
  if (!id) return false;
  env->SetBooleanField(obj, id, value ? JNI_TRUE : JNI_FALSE);
  return true;
}

// Object field of the given signature (for example "Ljava/awt/Rectangle;"); a local reference
// (the caller owns it) or nullptr when missing or null.
inline jobject getObject(JNIEnv* env, jobject obj, const char* name, const char* signature) {
  jfieldID id = fieldId(env, obj, name, signature);
  if (!id) return nullptr;
  return env->GetObjectField(obj, id);
}

inline bool setObject(JNIEnv* env, jobject obj, const char* name, const char* signature, jobject value) {
  jfieldID id = fieldId(env, obj, name, signature);
  if (!id) return false;
  env->SetObjectField(obj, id, value);
  return true;
}

// A Java string from narrow text; nullptr for null text or when the JVM cannot make it.
inline jstring newStringUtf(JNIEnv* env, const char* text) {
  if (!text) return nullptr;
  jstring s = env->NewStringUTF(text);
  if (!s) clearException(env);
  return s;
}

// A global reference (a listener kept for callbacks from the library's own threads) together with
// the JavaVM it belongs to, so it can be deleted from any attached thread.
class GlobalRef {
public:
  GlobalRef() = default;
  GlobalRef(JNIEnv* env, jobject obj) { reset(env, obj); }
  ~GlobalRef() { reset(); }
  GlobalRef(const GlobalRef&) = delete;
  GlobalRef& operator=(const GlobalRef&) = delete;

  // Replaces the held reference; false when the JavaVM or the new reference could not be had.
  bool reset(JNIEnv* env, jobject obj) {
    reset();
    if (!obj || env->GetJavaVM(&vm_) != JNI_OK) {
      vm_ = nullptr;
      return false;
    }
    ref_ = env->NewGlobalRef(obj);
    if (!ref_) clearException(env);
    return ref_ != nullptr;
  }
  // Deletes the reference when the calling thread is attached; otherwise it is left to the JVM.
  void reset() {
    if (ref_ && vm_) {
      void* env = nullptr;
      if (vm_->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK && env) static_cast<JNIEnv*>(env)->DeleteGlobalRef(ref_);
    }
    ref_ = nullptr;
  }

  jobject get() const { return ref_; }
  JavaVM* vm() const { return vm_; }
  explicit operator bool() const { return ref_ != nullptr; }

private:
  JavaVM* vm_ = nullptr;
  jobject ref_ = nullptr;
};

// Attaches the calling thread to the JVM for a scope. A thread that was attached already keeps
// its attachment. The library's own long-lived threads attach as daemons, so that the JVM can shut
// down without waiting for them.
class AttachedThread {
public:
  enum Mode { DetachAtEnd, StayAttached };
  enum Kind { UserThread, Daemon };
  AttachedThread(JavaVM* vm, Mode mode, Kind kind = UserThread, const char* name = nullptr) : vm_(vm) {
    if (!vm_) return;
    void* env = nullptr;
    if (vm_->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK) {
      env_ = static_cast<JNIEnv*>(env);
      return;
    }
    JavaVMAttachArgs args{JNI_VERSION_1_2, const_cast<char*>(name), nullptr};
    const jint attached =
        kind == Daemon ? vm_->AttachCurrentThreadAsDaemon(&env, &args) : vm_->AttachCurrentThread(&env, &args);
    if (attached != JNI_OK) return;
    env_ = static_cast<JNIEnv*>(env);
    detach_ = mode == DetachAtEnd;
  }
  ~AttachedThread() {
    if (detach_) vm_->DetachCurrentThread();
  }
  AttachedThread(const AttachedThread&) = delete;
  AttachedThread& operator=(const AttachedThread&) = delete;

  JNIEnv* env() const { return env_; } // nullptr when the thread could not be attached

private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool detach_ = false;
};

} // namespace kxjni

#endif
