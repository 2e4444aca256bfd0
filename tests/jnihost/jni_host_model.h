// The host's object model and bookkeeping, shared by the Host API and the JNI function tables.
#ifndef KX_JNI_HOST_MODEL_H
#define KX_JNI_HOST_MODEL_H

#include "jni_host.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace jnihost {

struct Class;
struct Object;

// A field's or a static field's value: primitives in prim, references in object.
struct Slot {
  jvalue prim{};
  Object* object = nullptr;
};

struct Field {
  Class* owner = nullptr;
  std::string name;
  std::string signature;
  bool isStatic = false;
  Slot staticSlot;
};

struct Method {
  Class* owner = nullptr;
  std::string name;
  std::string signature;
  bool isStatic = false;
  MethodBody body;
  std::vector<std::string> parameters; // one type signature each
  std::string result;                  // type signature, "V" for void
};

struct Class {
  std::string name;
  Class* super = nullptr;
  bool application = false; // loaded by the application's own class loader, not the system class loader
  Object* mirror = nullptr; // the java/lang/Class object
  std::vector<std::unique_ptr<Field>> fields;
  std::vector<std::unique_ptr<Method>> methods;
  char arrayOf = 0;              // element signature's first character for array classes, else 0
  Class* elementClass = nullptr; // element class of object arrays
};

enum class Kind { Plain, ClassMirror, String, PrimitiveArray, ObjectArray };

struct Object {
  Kind kind = Kind::Plain;
  Class* cls = nullptr;
  std::unordered_map<const Field*, Slot> fields;
  Class* mirrorOf = nullptr;        // ClassMirror
  std::u16string text;              // String
  std::vector<unsigned char> bytes; // PrimitiveArray: length * element size
  std::size_t length = 0;           // arrays
  std::vector<Object*> elements;    // ObjectArray
};

enum class RefKind { Local, Global, WeakGlobal };

struct Thread;

struct Ref {
  Object* target = nullptr;
  RefKind kind = RefKind::Local;
  bool deleted = false;
  Thread* owner = nullptr; // local references only
};

// The JNIEnv of one attached thread; env must stay the first member (JNIEnv* points at it).
struct HostEnv {
  JNIEnv_ env;
  unsigned magic;
  Host::Impl* impl;
  Thread* thread;
};

struct HostVm {
  JavaVM_ vm;
  unsigned magic;
  Host::Impl* impl;
};

// A frame of local references. The thread's own frame lies at the bottom; a native method called
// through callNative, a method body run by the host and PushLocalFrame each add one on top.
enum class FrameKind { Thread, Native, Method, Pushed };

struct Frame {
  FrameKind kind = FrameKind::Thread;
  const Class* codeOf = nullptr; // Method: the class whose code runs in the frame
  std::vector<Ref*> refs;
};

struct Thread {
  HostEnv env{};
  ThreadRecord record;
  bool attached = true;
  bool madeTheVm = false; // the thread that made the host, playing the application's own code
  std::vector<Frame> frames;
  std::size_t liveLocals = 0;
  std::size_t peakLocals = 0;
  Object* pendingException = nullptr;
  int criticalDepth = 0;
};

// A string or array buffer handed out: a copy between guard bytes that reveal writes past either end.
struct Acquired {
  std::string function;
  Object* source = nullptr;
  char elementType = 0; // 0 for strings
  bool critical = false;
  Thread* thread = nullptr;
  std::unique_ptr<unsigned char[]> block;
  std::size_t bytes = 0;
};

constexpr std::size_t kGuardBytes = 16;
constexpr unsigned char kGuardByte = 0xA5;
constexpr unsigned kEnvMagic = 0x4A4E4945;
constexpr unsigned kVmMagic = 0x4A564D21;

// Which calls JNI allows in a critical region or with an exception pending.
enum CallRules : unsigned { Strict = 0, InCritical = 1, WithException = 2 };

struct Host::Impl {
  explicit Impl(Host* owner);

  Host* host;
  mutable std::mutex mutex;
  std::condition_variable threadsChanged;
  HostVm vm{};
  std::map<std::string, std::unique_ptr<Class>> classes;
  std::deque<std::unique_ptr<Object>> objects;
  std::deque<std::unique_ptr<Ref>> refs;
  std::unordered_set<const void*> knownRefs;
  std::unordered_set<const void*> knownFields;
  std::unordered_set<const void*> knownMethods;
  std::size_t globals = 0;
  std::deque<std::unique_ptr<Thread>> threads;
  std::unordered_map<std::thread::id, Thread*> attached;
  std::map<const void*, Acquired> acquired;
  std::vector<std::string> faultLog;
  FaultHandler faultHandler;
  std::function<void(const std::string&, bool)> findClassObserver;
  std::function<void()> destroyObserver;
  bool destroyed = false;
  std::size_t allocationsLeft = static_cast<std::size_t>(-1); // before the heap runs out
  jint attachAnswer = JNI_OK;                                 // what attaching a new thread answers
  std::size_t refusedAttaches = 0;

  // Everything below expects the mutex held.
  void fault(const std::string& message);
  Class* classNamed(const std::string& name); // defines array classes on demand; nullptr when unknown
  Class* define(const std::string& name, Class* super);
  Field* addField(Class* cls, const std::string& name, const std::string& signature, bool isStatic);
  Method* addMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic, MethodBody body);
  Object* allocate(Class* cls, Kind kind);
  Object* newString(const std::u16string& text);
  Object* newPrimitiveArray(char type, std::size_t length);
  Object* newObjectArray(Class* elementClass, std::size_t length);
  Field* findField(Class* cls, const std::string& name, const std::string& signature, bool isStatic);
  Method* findMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic);
  static bool isSubclass(const Class* cls, const Class* of);
  bool fits(const Object* object, const std::string& typeSignature); // may a field of that type hold it

  Thread* currentThread();
  Thread* attach(const std::string& name, bool daemon);
  void detach(Thread* thread);
  jobject newLocal(Thread* thread, Object* object);
  jobject newGlobal(Object* object, RefKind kind);
  void pushFrame(Thread* thread, FrameKind kind, const Class* codeOf = nullptr);
  void popFrame(Thread* thread);
  bool inJavaOrNativeCode(const Thread* thread) const;          // a native or Java method runs on the thread
  bool visibleTo(const Thread* thread, const Class* cls) const; // what FindClass may find there

  void throwNew(Thread* thread, const char* className, const std::string& message);
  std::string describe(const Object* object);
  std::size_t attachedNonDaemonOthers(const Thread* self) const;
};

Host::Impl& implOf(JNIEnv* env);

// Signature helpers.
bool parseMethodSignature(const std::string& signature, std::vector<std::string>& parameters, std::string& result);
bool validFieldSignature(const std::string& signature);
std::size_t elementSize(char type);

// The JNI function tables, filled once.
const JNINativeInterface_* nativeInterface();
const JNIInvokeInterface_* invokeInterface();

} // namespace jnihost

#endif
