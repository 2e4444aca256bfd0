// A Java virtual machine stand-in for tests: a JavaVM and JNIEnv over a small object model, so the JNI
// libraries and the launcher can be driven and checked without a real JVM. Portable (no windows.h).
//
//   jnihost::Host host;                       // the constructing thread is attached as "main"
//   host.defineClass("com/x/Listener");
//   host.addField("com/x/Listener", "count", "I");
//   host.addMethod("com/x/Listener", "fire", "(I)V", [](JNIEnv* env, jobject self, const jvalue* args) {
//     return jnihost::noValue();
//   });
//   JNIEnv* env = host.env();
//   jobject listener = host.newObject("com/x/Listener");
//   jnihost::NativeMethod<Install> install(lookedUpExport);  // or jnihost::callNative(export, env, ...)
//   install(env, nullptr, listener);                     // called as a JVM calls a native method
//   EXPECT_TRUE(host.outstandingAcquisitions().empty()); // every string and array released
//
// As in a JVM: a native method called through callNative or NativeMethod gets a frame of local
// references of its own, freed when it returns (its object result comes back as a local reference of
// the caller); FindClass on a thread attached through AttachCurrentThread, outside any native or Java
// method, uses the system class loader and does not find the application's classes; the UTF-16
// characters of a string (GetStringChars, GetStringCritical) have no terminator.
//
// Faults of the code under test (a field ID used with the wrong type, a buffer released twice, a
// deleted reference used, a JNI call inside a critical region or with an exception pending, a JNIEnv
// used on another thread, a write past an array's end) go to the fault handler. By default it prints
// "JNI host: <message>" to stderr and aborts; a test may install a handler that records instead, and the
// failing JNI call then returns zero or null. JNI functions the host does not implement always print
// "JNI host: <FunctionName> is not implemented" and abort.
#ifndef KX_JNI_HOST_H
#define KX_JNI_HOST_H

#include <jni.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace jnihost {

// A Java method played by C++. self is the object for instance methods and constructors, the class for
// static methods; args hold the arguments in signature order. Return the result (noValue() for void);
// an object result is a local reference made with env. The body runs in a local frame of its own, so
// its temporary local references do not count against the caller; it may leave an exception pending
// (env->ThrowNew) to make the call throw.
using MethodBody = std::function<jvalue(JNIEnv* env, jobject self, const jvalue* args)>;
using FaultHandler = std::function<void(const std::string& message)>;

inline jvalue noValue() { return jvalue{}; }
inline jvalue value(jboolean v) {
  jvalue r{};
  r.z = v;
  return r;
}
inline jvalue value(jbyte v) {
  jvalue r{};
  r.b = v;
  return r;
}
inline jvalue value(jchar v) {
  jvalue r{};
  r.c = v;
  return r;
}
inline jvalue value(jshort v) {
  jvalue r{};
  r.s = v;
  return r;
}
inline jvalue value(jint v) {
  jvalue r{};
  r.i = v;
  return r;
}
inline jvalue value(jlong v) {
  jvalue r{};
  r.j = v;
  return r;
}
inline jvalue value(jfloat v) {
  jvalue r{};
  r.f = v;
  return r;
}
inline jvalue value(jdouble v) {
  jvalue r{};
  r.d = v;
  return r;
}
inline jvalue value(jobject v) {
  jvalue r{};
  r.l = v;
  return r;
}

struct ThreadRecord {
  std::thread::id id;
  std::string name; // from JavaVMAttachArgs; "main" for the thread that made the host
  bool daemon = false;
  bool detached = false;
};

// A string or array buffer handed out and not yet released.
struct Acquisition {
  std::string function; // "GetStringUTFChars", "GetIntArrayElements", "GetPrimitiveArrayCritical", ...
  std::string what;     // the string's text or the array's type and length
};

class Host {
public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  JavaVM* vm();
  // The calling thread's JNIEnv; a fault when the thread is not attached.
  JNIEnv* env();

  // Classes by slash-form name. Built in: java/lang/Object, java/lang/Class, java/lang/String,
  // java/lang/Throwable with the usual exceptions, java/awt/Point (int x, y) and java/awt/Rectangle
  // (int x, y, width, height). Array classes ("[I", "[Ljava/lang/String;") exist on demand.
  // A defined class has a no-op constructor "<init>" "()V"; add others as methods named "<init>".
  // defineClass makes an application class, loaded by the application's own class loader (classes
  // of the java packages are the JVM's own); defineSystemClass one on the class path, which the
  // system class loader finds too.
  void defineClass(const std::string& name, const std::string& superName = "java/lang/Object");
  void defineSystemClass(const std::string& name, const std::string& superName = "java/lang/Object");
  bool hasClass(const std::string& name) const;
  void addField(const std::string& className, const std::string& name, const std::string& signature);
  void addStaticField(const std::string& className, const std::string& name, const std::string& signature);
  void addMethod(const std::string& className, const std::string& name, const std::string& signature, MethodBody body);
  void addStaticMethod(const std::string& className, const std::string& name, const std::string& signature,
                       MethodBody body);

  // Shortcuts for tests; references are local to the calling thread's current frame.
  jobject newObject(const std::string& className); // fields zero, no constructor run
  jstring newString(const std::string& utf8);
  jobjectArray newStringArray(const std::vector<std::string>& utf8Texts);
  std::string stringText(jstring text); // UTF-8; "" for null
  std::string classNameOf(jobject object);
  jvalue fieldValue(jobject object, const std::string& name); // through the class chain
  void setFieldValue(jobject object, const std::string& name, jvalue v);
  jvalue staticFieldValue(const std::string& className, const std::string& name);
  void setStaticFieldValue(const std::string& className, const std::string& name, jvalue v);

  // Checks a test asserts on.
  void setFaultHandler(FaultHandler handler); // nullptr restores the default (print and abort)
  std::vector<std::string> faults() const;    // every fault so far, handled or not
  std::vector<Acquisition> outstandingAcquisitions() const;
  std::size_t localReferenceCount() const; // live local references of the calling thread, all frames
  std::size_t peakLocalReferenceCount() const;
  void resetPeakLocalReferenceCount();
  std::size_t globalReferenceCount() const;    // global and weak global
  bool exceptionPending() const;               // on the calling thread
  std::string pendingExceptionClass() const;   // slash form, "" when none
  std::string pendingExceptionMessage() const; // "" when none or without message
  void clearException();

  // Threads: attached now, and everything that ever attached.
  std::size_t attachedThreadCount() const;
  bool isAttached(std::thread::id id) const;
  bool wasDetached(std::thread::id id) const; // attached once and detached since
  std::vector<ThreadRecord> threadHistory() const;

  // Life of the virtual machine.
  bool destroyed() const;
  // Called on every FindClass with the name asked for and whether it was found.
  void onFindClass(std::function<void(const std::string& name, bool found)> observer);
  // Called by DestroyJavaVM once the other non-daemon threads have detached.
  void onDestroy(std::function<void()> observer);

  // The heap runs out after this many more objects made through JNI (strings, arrays, objects): each
  // later one fails with OutOfMemoryError pending. The largest size_t, the default, means never.
  void runOutOfMemoryAfter(std::size_t allocations);
  // From now on AttachCurrentThread and AttachCurrentThreadAsDaemon of a thread that is not attached
  // answer this result with a null env, as a JVM that is shutting down (JNI_ERR) or cannot make the
  // thread (JNI_ENOMEM) does; JNI_OK, the default, attaches again. Attached threads keep their env.
  void refuseAttachWith(jint result);
  std::size_t refusedAttachCount() const; // attach calls refused so far

  // A native method's call as the JVM frames it; callNative below uses them. Entering needs the
  // calling thread's env with no exception pending and no critical region open (false, after a
  // fault, when not); nativeArgument makes an argument reference the method's own; leaving frees the
  // method's local references and answers its result as a local reference of the caller (the result
  // is kept even when an exception is pending, so a test sees what the method returned).
  bool enterNativeMethod(JNIEnv* env);
  jobject nativeArgument(JNIEnv* env, jobject ref);
  jobject leaveNativeMethod(JNIEnv* env, jobject result);

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// The host behind a JavaVM or JNIEnv it made.
Host& hostOf(JavaVM* vm);
Host& hostOf(JNIEnv* env);

namespace detail {

template <typename T> constexpr bool isReference = std::is_pointer_v<T>&& std::is_convertible_v<T, jobject>;

template <typename T> T nativeArgument(Host& host, JNIEnv* env, T argument) {
  if constexpr (isReference<T>)
    return static_cast<T>(host.nativeArgument(env, argument));
  else
    return argument;
}

} // namespace detail

// Calls a library's native method (an export looked up by its JNI name) as a JVM does: in a local
// frame of its own, with its reference arguments as its own local references. A null env calls it
// directly, for exports that never touch the environment. When the call may not happen (an exception
// pending, say), the fault is reported and the result is zero or null.
template <typename Function, typename... Args>
auto callNative(Function function, JNIEnv* env, Args... args) -> decltype(function(env, args...)) {
  using Result = decltype(function(env, args...));
  if (!env) return function(env, args...);
  Host& host = hostOf(env);
  if (!host.enterNativeMethod(env)) return Result();
  if constexpr (std::is_void_v<Result>) {
    function(env, detail::nativeArgument(host, env, args)...);
    host.leaveNativeMethod(env, nullptr);
  } else if constexpr (detail::isReference<Result>) {
    const Result result = function(env, detail::nativeArgument(host, env, args)...);
    return static_cast<Result>(host.leaveNativeMethod(env, result));
  } else {
    const Result result = function(env, detail::nativeArgument(host, env, args)...);
    host.leaveNativeMethod(env, nullptr);
    return result;
  }
}

// A looked-up native method that is always called through callNative. Null when the export is
// missing.
template <typename Function> class NativeMethod {
public:
  NativeMethod(Function function = nullptr) : function_(function) {}

  template <typename... Args> auto operator()(JNIEnv* env, Args... args) const {
    return callNative(function_, env, args...);
  }
  explicit operator bool() const { return function_ != nullptr; }
  friend bool operator==(const NativeMethod& method, std::nullptr_t) { return !method.function_; }
  friend bool operator!=(const NativeMethod& method, std::nullptr_t) { return method.function_ != nullptr; }

private:
  Function function_;
};

} // namespace jnihost

#endif
