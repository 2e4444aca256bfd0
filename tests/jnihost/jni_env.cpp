// The JNIEnv and JavaVM function tables. Every entry checks what the JNI rules ask of its caller and
// reports a breach as a fault naming the function.
#include "jni_host_model.h"
#include "modified_utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace jnihost {

namespace {

[[noreturn]] void unimplemented(const char* name) {
  std::fprintf(stderr, "JNI host: %s is not implemented\n", name);
  std::fflush(stderr);
  std::abort();
}

std::string dotted(std::string name) {
  for (char& c : name)
    if (c == '/') c = '.';
  return name;
}

bool isReferenceType(const std::string& signature) { return signature[0] == 'L' || signature[0] == '['; }

// Entry of every JNIEnv function: takes the host's lock and checks the calling thread's state.
struct Call {
  Host::Impl& impl;
  Thread* thread;
  std::string name;
  std::unique_lock<std::mutex> lock;
  bool ok = true;

  static HostEnv& hostEnv(JNIEnv* env, const char* name) {
    auto* he = reinterpret_cast<HostEnv*>(env);
    if (!env || he->magic != kEnvMagic) {
      std::fprintf(stderr, "JNI host: %s called with a JNIEnv the host did not make\n", name);
      std::fflush(stderr);
      std::abort();
    }
    return *he;
  }

  Call(JNIEnv* env, std::string functionName, unsigned rules = Strict)
      : impl(*hostEnv(env, functionName.c_str()).impl), thread(hostEnv(env, functionName.c_str()).thread),
        name(std::move(functionName)), lock(impl.mutex) {
    if (impl.destroyed)
      fault("called after DestroyJavaVM");
    else if (!thread->attached)
      fault("the JNIEnv of a thread that has detached");
    else if (thread->record.id != std::this_thread::get_id())
      fault("the JNIEnv of thread \"" + thread->record.name + "\" used on another thread");
    else if (thread->criticalDepth > 0 && !(rules & InCritical))
      fault("called inside a critical region");
    else if (thread->pendingException && !(rules & WithException))
      fault("called with an exception pending (" + thread->pendingException->cls->name + ")");
  }

  void fault(const std::string& message) {
    ok = false;
    impl.fault(name + ": " + message);
  }

  JNIEnv* env() { return &thread->env.env; }
  jobject local(Object* object) { return impl.newLocal(thread, object); }

  // A reference argument; null stays null.
  Object* object(jobject ref, const char* what) {
    if (!ok || !ref) return nullptr;
    auto* r = reinterpret_cast<Ref*>(ref);
    if (!impl.knownRefs.count(r)) {
      fault(std::string(what) + " is not a reference made by this host");
      return nullptr;
    }
    if (r->deleted) {
      fault(std::string(what) + " is a deleted reference (" + impl.describe(r->target) + ")");
      return nullptr;
    }
    if (r->kind == RefKind::Local && r->owner != thread) {
      fault(std::string(what) + " is a local reference of thread \"" + r->owner->record.name + "\"");
      return nullptr;
    }
    return r->target;
  }

  Object* nonNull(jobject ref, const char* what) {
    Object* target = object(ref, what);
    if (ok && !target) fault(std::string(what) + " is null");
    return target;
  }

  Class* cls(jclass ref, const char* what = "the class") {
    Object* target = nonNull(ref, what);
    if (!ok) return nullptr;
    if (target->kind != Kind::ClassMirror) {
      fault(std::string(what) + " is " + impl.describe(target) + ", not a class");
      return nullptr;
    }
    return target->mirrorOf;
  }

  Object* string(jstring ref) {
    Object* target = nonNull(ref, "the string");
    if (ok && target->kind != Kind::String) fault(impl.describe(target) + " is not a string");
    return ok ? target : nullptr;
  }

  Object* array(jarray ref) {
    Object* target = nonNull(ref, "the array");
    if (ok && target->kind != Kind::PrimitiveArray && target->kind != Kind::ObjectArray)
      fault(impl.describe(target) + " is not an array");
    return ok ? target : nullptr;
  }

  Object* primitiveArray(jarray ref, char type) {
    Object* target = array(ref);
    if (ok && target->cls->arrayOf != type)
      fault(impl.describe(target) + " is not a " + std::string("[") + type + " array");
    return ok ? target : nullptr;
  }

  Field* field(jfieldID id, bool isStatic, char accessor) {
    if (!ok) return nullptr;
    if (!id || !impl.knownFields.count(id)) {
      fault(id ? "not a field ID of this host" : "null field ID");
      return nullptr;
    }
    auto* f = reinterpret_cast<Field*>(id);
    const std::string what = "field " + f->owner->name + "." + f->name + " (" + f->signature + ")";
    if (f->isStatic != isStatic)
      fault(what + (isStatic ? " is an instance field" : " is a static field"));
    else if (accessor == 'L' ? !isReferenceType(f->signature) : f->signature[0] != accessor)
      fault(what + " accessed as type " + accessor);
    return ok ? f : nullptr;
  }

  Method* method(jmethodID id) {
    if (!ok) return nullptr;
    if (!id || !impl.knownMethods.count(id)) {
      fault(id ? "not a method ID of this host" : "null method ID");
      return nullptr;
    }
    return reinterpret_cast<Method*>(id);
  }

  void throwNew(const char* className, const std::string& message) { impl.throwNew(thread, className, message); }

  // False, with OutOfMemoryError pending, once the heap has run out (Host::runOutOfMemoryAfter).
  bool heapHasRoom() {
    if (!ok) return false;
    if (impl.allocationsLeft == 0) {
      throwNew("java/lang/OutOfMemoryError", "Java heap space");
      return false;
    }
    if (impl.allocationsLeft != static_cast<std::size_t>(-1)) --impl.allocationsLeft;
    return true;
  }
};

// ---- type traits for the typed families ----------------------------------------------------------

template <typename T> struct Type;
#define KX_JNI_TYPE(T, SIG, NAME, MEMBER)                                                                              \
  template <> struct Type<T> {                                                                                         \
    static constexpr char sig = SIG;                                                                                   \
    static constexpr const char* name = NAME;                                                                          \
    static T get(const jvalue& v) { return v.MEMBER; }                                                                 \
  };
KX_JNI_TYPE(jobject, 'L', "Object", l)
KX_JNI_TYPE(jboolean, 'Z', "Boolean", z)
KX_JNI_TYPE(jbyte, 'B', "Byte", b)
KX_JNI_TYPE(jchar, 'C', "Char", c)
KX_JNI_TYPE(jshort, 'S', "Short", s)
KX_JNI_TYPE(jint, 'I', "Int", i)
KX_JNI_TYPE(jlong, 'J', "Long", j)
KX_JNI_TYPE(jfloat, 'F', "Float", f)
KX_JNI_TYPE(jdouble, 'D', "Double", d)
#undef KX_JNI_TYPE
template <> struct Type<void> {
  static constexpr char sig = 'V';
  static constexpr const char* name = "Void";
  static void get(const jvalue&) {}
};

template <typename T> std::string named(const char* prefix, const char* suffix) {
  return std::string(prefix) + Type<T>::name + suffix;
}

// ---- fields --------------------------------------------------------------------------------------

template <typename T> T readSlot(Call& c, const Slot& slot) {
  if constexpr (std::is_same_v<T, jobject>)
    return c.local(slot.object);
  else
    return Type<T>::get(slot.prim);
}

template <typename T> void writeSlot(Call& c, Slot& slot, const Field* field, T v) {
  if constexpr (std::is_same_v<T, jobject>) {
    Object* target = c.object(v, "the value");
    if (!c.ok) return;
    if (!c.impl.fits(target, field->signature)) {
      c.fault("stores " + c.impl.describe(target) + " in field " + field->name + " of type " + field->signature);
      return;
    }
    slot.object = target;
  } else {
    slot.prim = value(v);
  }
}

Slot* instanceSlot(Call& c, jobject object, jfieldID id, char accessor) {
  Object* target = c.nonNull(object, "the object");
  Field* field = c.field(id, false, accessor);
  if (!c.ok) return nullptr;
  if (!Host::Impl::isSubclass(target->cls, field->owner)) {
    c.fault(c.impl.describe(target) + " has no field " + field->owner->name + "." + field->name);
    return nullptr;
  }
  return &target->fields[field];
}

Slot* staticSlot(Call& c, jclass clazz, jfieldID id, char accessor) {
  Class* cls = c.cls(clazz);
  Field* field = c.field(id, true, accessor);
  if (!c.ok) return nullptr;
  if (!Host::Impl::isSubclass(cls, field->owner)) {
    c.fault(cls->name + " has no static field " + field->owner->name + "." + field->name);
    return nullptr;
  }
  return &field->staticSlot;
}

template <typename T> T JNICALL getField(JNIEnv* env, jobject object, jfieldID id) {
  Call c(env, named<T>("Get", "Field"));
  Slot* slot = instanceSlot(c, object, id, Type<T>::sig);
  return slot ? readSlot<T>(c, *slot) : T();
}

template <typename T> void JNICALL setField(JNIEnv* env, jobject object, jfieldID id, T v) {
  Call c(env, named<T>("Set", "Field"));
  if (Slot* slot = instanceSlot(c, object, id, Type<T>::sig)) writeSlot<T>(c, *slot, reinterpret_cast<Field*>(id), v);
}

template <typename T> T JNICALL getStaticField(JNIEnv* env, jclass clazz, jfieldID id) {
  Call c(env, named<T>("GetStatic", "Field"));
  Slot* slot = staticSlot(c, clazz, id, Type<T>::sig);
  return slot ? readSlot<T>(c, *slot) : T();
}

template <typename T> void JNICALL setStaticField(JNIEnv* env, jclass clazz, jfieldID id, T v) {
  Call c(env, named<T>("SetStatic", "Field"));
  if (Slot* slot = staticSlot(c, clazz, id, Type<T>::sig)) writeSlot<T>(c, *slot, reinterpret_cast<Field*>(id), v);
}

jfieldID fieldId(JNIEnv* env, jclass clazz, const char* name, const char* sig, bool isStatic) {
  Call c(env, isStatic ? "GetStaticFieldID" : "GetFieldID");
  Class* cls = c.cls(clazz);
  if (c.ok && (!name || !sig)) c.fault("null name or signature");
  if (!c.ok) return nullptr;
  Field* field = c.impl.findField(cls, name, sig, isStatic);
  if (!field) {
    c.throwNew("java/lang/NoSuchFieldError", name);
    return nullptr;
  }
  return reinterpret_cast<jfieldID>(field);
}

jfieldID JNICALL GetFieldID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  return fieldId(env, clazz, name, sig, false);
}
jfieldID JNICALL GetStaticFieldID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  return fieldId(env, clazz, name, sig, true);
}

// ---- methods -------------------------------------------------------------------------------------

enum class Dispatch { Virtual, Nonvirtual, Static, Constructor };

// Arguments as an array (the A forms) or a va_list (the V and variadic forms).
struct Arguments {
  const jvalue* array = nullptr;
  va_list* list = nullptr;
};

std::vector<jvalue> collect(const Method* method, Arguments args) {
  std::vector<jvalue> values(method->parameters.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (args.array) {
      values[i] = args.array[i];
      continue;
    }
    switch (method->parameters[i][0]) {
    case 'Z':
      values[i].z = static_cast<jboolean>(va_arg(*args.list, int));
      break;
    case 'B':
      values[i].b = static_cast<jbyte>(va_arg(*args.list, int));
      break;
    case 'C':
      values[i].c = static_cast<jchar>(va_arg(*args.list, int));
      break;
    case 'S':
      values[i].s = static_cast<jshort>(va_arg(*args.list, int));
      break;
    case 'I':
      values[i].i = va_arg(*args.list, jint);
      break;
    case 'J':
      values[i].j = va_arg(*args.list, jlong);
      break;
    case 'F':
      values[i].f = static_cast<jfloat>(va_arg(*args.list, double));
      break;
    case 'D':
      values[i].d = va_arg(*args.list, double);
      break;
    default:
      values[i].l = va_arg(*args.list, jobject);
      break;
    }
  }
  return values;
}

// Runs a method body in a frame of its own, without the lock, and brings an object result back into the
// caller's frame.
jvalue run(Call& c, Method* method, Object* self, std::vector<jvalue>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!isReferenceType(method->parameters[i])) continue;
    Object* arg = c.object(args[i].l, "an argument");
    if (!c.ok) return jvalue{};
    if (!c.impl.fits(arg, method->parameters[i])) {
      c.fault("argument " + std::to_string(i) + " of " + method->owner->name + "." + method->name + " is " +
              c.impl.describe(arg) + ", not " + method->parameters[i]);
      return jvalue{};
    }
  }
  if (!method->body) {
    c.fault(method->owner->name + "." + method->name + method->signature + " has no body");
    return jvalue{};
  }
  const std::size_t depth = c.thread->frames.size();
  c.impl.pushFrame(c.thread, FrameKind::Method, method->owner);
  jobject selfRef = c.local(self);
  MethodBody body = method->body;
  c.lock.unlock();
  jvalue result = body(c.env(), selfRef, args.empty() ? nullptr : args.data());
  c.lock.lock();
  Object* returned = nullptr;
  if (isReferenceType(method->result)) {
    returned = c.object(result.l, "the method's result");
    result = jvalue{};
  }
  if (c.thread->frames.size() <= depth) {
    c.fault(method->owner->name + "." + method->name + " popped a frame it did not push");
    return jvalue{};
  }
  while (c.thread->frames.size() > depth) c.impl.popFrame(c.thread);
  if (c.thread->pendingException) return jvalue{};
  if (returned) result.l = c.local(returned);
  return result;
}

jvalue invoke(Call& c, Dispatch dispatch, jobject object, jclass clazz, jmethodID id, char accessor, Arguments args) {
  if (!c.ok) return jvalue{};
  Object* self = nullptr;
  Class* cls = nullptr;
  if (dispatch == Dispatch::Static || dispatch == Dispatch::Nonvirtual || dispatch == Dispatch::Constructor)
    cls = c.cls(clazz);
  if (dispatch == Dispatch::Virtual || dispatch == Dispatch::Nonvirtual) self = c.nonNull(object, "the object");
  Method* method = c.method(id);
  if (!c.ok) return jvalue{};
  const std::string what = method->owner->name + "." + method->name + method->signature;
  const bool wantStatic = dispatch == Dispatch::Static;
  if (method->isStatic != wantStatic) {
    c.fault(what + (method->isStatic ? " is static" : " is an instance method"));
    return jvalue{};
  }
  if (dispatch == Dispatch::Constructor ? method->name != "<init>" || method->owner != cls : method->name == "<init>") {
    c.fault(what + (dispatch == Dispatch::Constructor ? " is not a constructor of " + cls->name : " is a constructor"));
    return jvalue{};
  }
  if (accessor != 0 && (accessor == 'L' ? !isReferenceType(method->result) : method->result[0] != accessor)) {
    c.fault(what + " called for a result of type " + accessor);
    return jvalue{};
  }
  if (cls && !Host::Impl::isSubclass(cls, method->owner)) {
    c.fault(what + " does not belong to " + cls->name);
    return jvalue{};
  }
  if (self && !Host::Impl::isSubclass(self->cls, cls ? cls : method->owner)) {
    c.fault(what + " called on " + c.impl.describe(self));
    return jvalue{};
  }
  if (dispatch == Dispatch::Virtual) method = c.impl.findMethod(self->cls, method->name, method->signature, false);
  std::vector<jvalue> values = collect(method, args);
  if (dispatch == Dispatch::Constructor) {
    if (cls->arrayOf || cls->name == "java/lang/String" || cls->name == "java/lang/Class") {
      c.fault("cannot construct " + cls->name);
      return jvalue{};
    }
    if (!c.heapHasRoom()) return jvalue{};
    Object* made = c.impl.allocate(cls, Kind::Plain);
    run(c, method, made, values);
    jvalue result{};
    if (c.ok && !c.thread->pendingException) result.l = c.local(made);
    return result;
  }
  return run(c, method, dispatch == Dispatch::Static ? cls->mirror : self, values);
}

jmethodID methodId(JNIEnv* env, jclass clazz, const char* name, const char* sig, bool isStatic) {
  Call c(env, isStatic ? "GetStaticMethodID" : "GetMethodID");
  Class* cls = c.cls(clazz);
  if (c.ok && (!name || !sig)) c.fault("null name or signature");
  if (!c.ok) return nullptr;
  Method* method = c.impl.findMethod(cls, name, sig, isStatic);
  if (!method) {
    c.throwNew("java/lang/NoSuchMethodError", name);
    return nullptr;
  }
  return reinterpret_cast<jmethodID>(method);
}

jmethodID JNICALL GetMethodID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  return methodId(env, clazz, name, sig, false);
}
jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  return methodId(env, clazz, name, sig, true);
}

template <typename T>
T callWith(const std::string& name, JNIEnv* env, Dispatch dispatch, jobject object, jclass clazz, jmethodID id,
           Arguments args) {
  Call c(env, name);
  jvalue result = invoke(c, dispatch, object, clazz, id, Type<T>::sig, args);
  return Type<T>::get(result);
}

template <typename T> T JNICALL callMethodV(JNIEnv* env, jobject object, jmethodID id, va_list list) {
  va_list copy;
  va_copy(copy, list);
  Arguments args;
  args.list = &copy;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("Call", "MethodV"), env, Dispatch::Virtual, object, nullptr, id, args);
    va_end(copy);
  } else {
    T result = callWith<T>(named<T>("Call", "MethodV"), env, Dispatch::Virtual, object, nullptr, id, args);
    va_end(copy);
    return result;
  }
}

template <typename T> T JNICALL callMethodA(JNIEnv* env, jobject object, jmethodID id, const jvalue* values) {
  Arguments args;
  args.array = values;
  return callWith<T>(named<T>("Call", "MethodA"), env, Dispatch::Virtual, object, nullptr, id, args);
}

template <typename T> T JNICALL callMethod(JNIEnv* env, jobject object, jmethodID id, ...) {
  va_list list;
  va_start(list, id);
  Arguments args;
  args.list = &list;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("Call", "Method"), env, Dispatch::Virtual, object, nullptr, id, args);
    va_end(list);
  } else {
    T result = callWith<T>(named<T>("Call", "Method"), env, Dispatch::Virtual, object, nullptr, id, args);
    va_end(list);
    return result;
  }
}

template <typename T>
T JNICALL callNonvirtualMethodV(JNIEnv* env, jobject object, jclass clazz, jmethodID id, va_list list) {
  va_list copy;
  va_copy(copy, list);
  Arguments args;
  args.list = &copy;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("CallNonvirtual", "MethodV"), env, Dispatch::Nonvirtual, object, clazz, id, args);
    va_end(copy);
  } else {
    T result = callWith<T>(named<T>("CallNonvirtual", "MethodV"), env, Dispatch::Nonvirtual, object, clazz, id, args);
    va_end(copy);
    return result;
  }
}

template <typename T>
T JNICALL callNonvirtualMethodA(JNIEnv* env, jobject object, jclass clazz, jmethodID id, const jvalue* values) {
  Arguments args;
  args.array = values;
  return callWith<T>(named<T>("CallNonvirtual", "MethodA"), env, Dispatch::Nonvirtual, object, clazz, id, args);
}

template <typename T> T JNICALL callNonvirtualMethod(JNIEnv* env, jobject object, jclass clazz, jmethodID id, ...) {
  va_list list;
  va_start(list, id);
  Arguments args;
  args.list = &list;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("CallNonvirtual", "Method"), env, Dispatch::Nonvirtual, object, clazz, id, args);
    va_end(list);
  } else {
    T result = callWith<T>(named<T>("CallNonvirtual", "Method"), env, Dispatch::Nonvirtual, object, clazz, id, args);
    va_end(list);
    return result;
  }
}

template <typename T> T JNICALL callStaticMethodV(JNIEnv* env, jclass clazz, jmethodID id, va_list list) {
  va_list copy;
  va_copy(copy, list);
  Arguments args;
  args.list = &copy;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("CallStatic", "MethodV"), env, Dispatch::Static, nullptr, clazz, id, args);
    va_end(copy);
  } else {
    T result = callWith<T>(named<T>("CallStatic", "MethodV"), env, Dispatch::Static, nullptr, clazz, id, args);
    va_end(copy);
    return result;
  }
}

template <typename T> T JNICALL callStaticMethodA(JNIEnv* env, jclass clazz, jmethodID id, const jvalue* values) {
  Arguments args;
  args.array = values;
  return callWith<T>(named<T>("CallStatic", "MethodA"), env, Dispatch::Static, nullptr, clazz, id, args);
}

template <typename T> T JNICALL callStaticMethod(JNIEnv* env, jclass clazz, jmethodID id, ...) {
  va_list list;
  va_start(list, id);
  Arguments args;
  args.list = &list;
  if constexpr (std::is_void_v<T>) {
    callWith<T>(named<T>("CallStatic", "Method"), env, Dispatch::Static, nullptr, clazz, id, args);
    va_end(list);
  } else {
    T result = callWith<T>(named<T>("CallStatic", "Method"), env, Dispatch::Static, nullptr, clazz, id, args);
    va_end(list);
    return result;
  }
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass clazz, jmethodID id, va_list list) {
  va_list copy;
  va_copy(copy, list);
  Arguments args;
  args.list = &copy;
  Call c(env, "NewObjectV");
  jobject result = invoke(c, Dispatch::Constructor, nullptr, clazz, id, 0, args).l;
  va_end(copy);
  return result;
}

jobject JNICALL NewObjectA(JNIEnv* env, jclass clazz, jmethodID id, const jvalue* values) {
  Arguments args;
  args.array = values;
  Call c(env, "NewObjectA");
  return invoke(c, Dispatch::Constructor, nullptr, clazz, id, 0, args).l;
}

jobject JNICALL NewObject(JNIEnv* env, jclass clazz, jmethodID id, ...) {
  va_list list;
  va_start(list, id);
  Arguments args;
  args.list = &list;
  Call c(env, "NewObject");
  jobject result = invoke(c, Dispatch::Constructor, nullptr, clazz, id, 0, args).l;
  va_end(list);
  return result;
}

jobject JNICALL AllocObject(JNIEnv* env, jclass clazz) {
  Call c(env, "AllocObject");
  Class* cls = c.cls(clazz);
  if (!c.ok) return nullptr;
  if (cls->arrayOf || cls->name == "java/lang/String" || cls->name == "java/lang/Class") {
    c.fault("cannot allocate " + cls->name);
    return nullptr;
  }
  if (!c.heapHasRoom()) return nullptr;
  return c.local(c.impl.allocate(cls, Kind::Plain));
}

// ---- classes -------------------------------------------------------------------------------------

jint JNICALL GetVersion(JNIEnv* env) {
  Call c(env, "GetVersion");
  return JNI_VERSION_10;
}

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  Call c(env, "FindClass");
  if (c.ok && !name) c.fault("null name");
  if (!c.ok) return nullptr;
  // A dotted name is not a class name to the JVM.
  Class* cls = std::strchr(name, '.') ? nullptr : c.impl.classNamed(name);
  if (cls && !c.impl.visibleTo(c.thread, cls)) cls = nullptr;
  if (c.impl.findClassObserver) c.impl.findClassObserver(name, cls != nullptr);
  if (!cls) {
    c.throwNew("java/lang/NoClassDefFoundError", name);
    return nullptr;
  }
  return static_cast<jclass>(c.local(cls->mirror));
}

jclass JNICALL GetSuperclass(JNIEnv* env, jclass clazz) {
  Call c(env, "GetSuperclass");
  Class* cls = c.cls(clazz);
  if (!c.ok || !cls->super) return nullptr;
  return static_cast<jclass>(c.local(cls->super->mirror));
}

jboolean JNICALL IsAssignableFrom(JNIEnv* env, jclass from, jclass to) {
  Call c(env, "IsAssignableFrom");
  Class* a = c.cls(from, "the first class");
  Class* b = c.cls(to, "the second class");
  return c.ok && Host::Impl::isSubclass(a, b) ? JNI_TRUE : JNI_FALSE;
}

jclass JNICALL GetObjectClass(JNIEnv* env, jobject object) {
  Call c(env, "GetObjectClass");
  Object* target = c.nonNull(object, "the object");
  return c.ok ? static_cast<jclass>(c.local(target->cls->mirror)) : nullptr;
}

jboolean JNICALL IsInstanceOf(JNIEnv* env, jobject object, jclass clazz) {
  Call c(env, "IsInstanceOf");
  Object* target = c.object(object, "the object");
  Class* cls = c.cls(clazz);
  if (!c.ok) return JNI_FALSE;
  return !target || Host::Impl::isSubclass(target->cls, cls) ? JNI_TRUE : JNI_FALSE;
}

// ---- exceptions ----------------------------------------------------------------------------------

jint JNICALL Throw(JNIEnv* env, jthrowable throwable) {
  Call c(env, "Throw");
  Object* target = c.nonNull(throwable, "the throwable");
  if (!c.ok) return JNI_ERR;
  if (!Host::Impl::isSubclass(target->cls, c.impl.classNamed("java/lang/Throwable"))) {
    c.fault(c.impl.describe(target) + " is not a Throwable");
    return JNI_ERR;
  }
  c.thread->pendingException = target;
  return JNI_OK;
}

jint JNICALL ThrowNew(JNIEnv* env, jclass clazz, const char* message) {
  Call c(env, "ThrowNew");
  Class* cls = c.cls(clazz);
  if (!c.ok) return JNI_ERR;
  if (!Host::Impl::isSubclass(cls, c.impl.classNamed("java/lang/Throwable"))) {
    c.fault(cls->name + " is not a Throwable");
    return JNI_ERR;
  }
  c.throwNew(cls->name.c_str(), message ? message : "");
  if (!message) {
    Field* detail = c.impl.findField(cls, "detailMessage", "Ljava/lang/String;", false);
    c.thread->pendingException->fields[detail].object = nullptr;
  }
  return JNI_OK;
}

jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
  Call c(env, "ExceptionOccurred", WithException);
  return c.ok ? static_cast<jthrowable>(c.local(c.thread->pendingException)) : nullptr;
}

void JNICALL ExceptionDescribe(JNIEnv* env) {
  Call c(env, "ExceptionDescribe", WithException);
  Object* exception = c.ok ? c.thread->pendingException : nullptr;
  if (!exception) return;
  Field* detail = c.impl.findField(exception->cls, "detailMessage", "Ljava/lang/String;", false);
  Object* message = detail ? exception->fields[detail].object : nullptr;
  std::string line = "Exception in thread \"" + c.thread->record.name + "\" " + dotted(exception->cls->name);
  if (message) line += ": " + encodeUtf8(message->text);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  c.thread->pendingException = nullptr;
}

void JNICALL ExceptionClear(JNIEnv* env) {
  Call c(env, "ExceptionClear", WithException);
  if (c.ok) c.thread->pendingException = nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv* env) {
  Call c(env, "ExceptionCheck", WithException);
  return c.ok && c.thread->pendingException ? JNI_TRUE : JNI_FALSE;
}

void JNICALL FatalError(JNIEnv* env, const char* message) {
  Call c(env, "FatalError", WithException | InCritical);
  std::fprintf(stderr, "JNI host: FatalError: %s\n", message ? message : "");
  std::fflush(stderr);
  std::abort();
}

// ---- references ----------------------------------------------------------------------------------

jint JNICALL PushLocalFrame(JNIEnv* env, jint capacity) {
  Call c(env, "PushLocalFrame", WithException);
  if (c.ok && capacity < 0) c.fault("negative capacity");
  if (!c.ok) return JNI_ERR;
  c.impl.pushFrame(c.thread, FrameKind::Pushed);
  return JNI_OK;
}

jobject JNICALL PopLocalFrame(JNIEnv* env, jobject result) {
  Call c(env, "PopLocalFrame", WithException);
  Object* kept = c.object(result, "the result");
  if (c.ok && c.thread->frames.back().kind != FrameKind::Pushed) c.fault("no frame pushed by PushLocalFrame");
  if (!c.ok) return nullptr;
  c.impl.popFrame(c.thread);
  return c.local(kept);
}

jint JNICALL EnsureLocalCapacity(JNIEnv* env, jint capacity) {
  Call c(env, "EnsureLocalCapacity");
  if (c.ok && capacity < 0) c.fault("negative capacity");
  return c.ok ? JNI_OK : JNI_ERR;
}

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject ref) {
  Call c(env, "NewGlobalRef");
  Object* target = c.object(ref, "the reference");
  return c.ok ? c.impl.newGlobal(target, RefKind::Global) : nullptr;
}

jweak JNICALL NewWeakGlobalRef(JNIEnv* env, jobject ref) {
  Call c(env, "NewWeakGlobalRef");
  Object* target = c.object(ref, "the reference");
  return c.ok ? c.impl.newGlobal(target, RefKind::WeakGlobal) : nullptr;
}

// Marks a reference deleted after checking that it is live and of the expected kind.
Ref* deletable(Call& c, jobject ref, RefKind kind) {
  if (!c.ok || !ref) return nullptr;
  auto* r = reinterpret_cast<Ref*>(ref);
  const char* names[] = {"a local", "a global", "a weak global"};
  if (!c.impl.knownRefs.count(r))
    c.fault("not a reference made by this host");
  else if (r->deleted)
    c.fault("reference deleted twice (" + c.impl.describe(r->target) + ")");
  else if (r->kind != kind)
    c.fault(std::string("is ") + names[static_cast<int>(r->kind)] + " reference");
  else if (kind == RefKind::Local && r->owner != c.thread)
    c.fault("a local reference of thread \"" + r->owner->record.name + "\"");
  if (!c.ok) return nullptr;
  r->deleted = true;
  return r;
}

void JNICALL DeleteGlobalRef(JNIEnv* env, jobject ref) {
  Call c(env, "DeleteGlobalRef", WithException);
  if (deletable(c, ref, RefKind::Global)) --c.impl.globals;
}

void JNICALL DeleteWeakGlobalRef(JNIEnv* env, jweak ref) {
  Call c(env, "DeleteWeakGlobalRef", WithException);
  if (deletable(c, ref, RefKind::WeakGlobal)) --c.impl.globals;
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject ref) {
  Call c(env, "DeleteLocalRef", WithException);
  if (deletable(c, ref, RefKind::Local)) --c.thread->liveLocals;
}

jobject JNICALL NewLocalRef(JNIEnv* env, jobject ref) {
  Call c(env, "NewLocalRef");
  Object* target = c.object(ref, "the reference");
  return c.ok ? c.local(target) : nullptr;
}

jboolean JNICALL IsSameObject(JNIEnv* env, jobject a, jobject b) {
  Call c(env, "IsSameObject");
  Object* first = c.object(a, "the first reference");
  Object* second = c.object(b, "the second reference");
  return c.ok && first == second ? JNI_TRUE : JNI_FALSE;
}

jobjectRefType JNICALL GetObjectRefType(JNIEnv* env, jobject ref) {
  Call c(env, "GetObjectRefType");
  auto* r = reinterpret_cast<Ref*>(ref);
  if (!c.ok || !ref || !c.impl.knownRefs.count(r) || r->deleted) return JNIInvalidRefType;
  switch (r->kind) {
  case RefKind::Local:
    return JNILocalRefType;
  case RefKind::Global:
    return JNIGlobalRefType;
  default:
    return JNIWeakGlobalRefType;
  }
}

// ---- buffers handed out: strings and arrays -------------------------------------------------------

void* acquire(Call& c, const std::string& function, Object* source, char elementType, bool critical, const void* data,
              std::size_t bytes) {
  Acquired entry;
  entry.function = function;
  entry.source = source;
  entry.elementType = elementType;
  entry.critical = critical;
  entry.thread = c.thread;
  entry.bytes = bytes;
  entry.block.reset(new unsigned char[bytes + 2 * kGuardBytes]);
  std::memset(entry.block.get(), kGuardByte, bytes + 2 * kGuardBytes);
  if (bytes) std::memcpy(entry.block.get() + kGuardBytes, data, bytes);
  void* buffer = entry.block.get() + kGuardBytes;
  c.impl.acquired[buffer] = std::move(entry);
  if (critical) ++c.thread->criticalDepth;
  return buffer;
}

bool guardsIntact(const Acquired& entry) {
  const unsigned char* block = entry.block.get();
  for (std::size_t i = 0; i < kGuardBytes; ++i)
    if (block[i] != kGuardByte || block[kGuardBytes + entry.bytes + i] != kGuardByte) return false;
  return true;
}

// Takes a buffer back. copyBytes > 0 copies that many bytes back into the source unless mode is JNI_ABORT.
void release(Call& c, Object* source, const void* buffer, jint mode, bool critical, void* copyTo,
             std::size_t copyBytes) {
  if (!c.ok) return;
  auto found = c.impl.acquired.find(buffer);
  if (found == c.impl.acquired.end()) {
    c.fault("a buffer that was never handed out or was already released (" + c.impl.describe(source) + ")");
    return;
  }
  Acquired& entry = found->second;
  if (entry.source != source) {
    c.fault("the buffer of " + c.impl.describe(entry.source) + " released with " + c.impl.describe(source));
    return;
  }
  if (entry.critical != critical) {
    c.fault("a buffer from " + entry.function + " released with the wrong function");
    return;
  }
  if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) {
    c.fault("unknown release mode " + std::to_string(mode));
    return;
  }
  if (!guardsIntact(entry)) c.fault("the buffer from " + entry.function + " was written outside its bounds");
  if (copyBytes && mode != JNI_ABORT) std::memcpy(copyTo, buffer, copyBytes);
  if (mode == JNI_COMMIT) return;
  if (entry.critical) --entry.thread->criticalDepth;
  c.impl.acquired.erase(found);
}

jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize length) {
  Call c(env, "NewString");
  if (c.ok && (length < 0 || (!chars && length > 0))) c.fault("bad characters or length");
  if (!c.heapHasRoom()) return nullptr;
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  if (length) std::memcpy(&text[0], chars, static_cast<std::size_t>(length) * sizeof(jchar));
  return static_cast<jstring>(c.local(c.impl.newString(text)));
}

jsize JNICALL GetStringLength(JNIEnv* env, jstring string) {
  Call c(env, "GetStringLength");
  Object* s = c.string(string);
  return c.ok ? static_cast<jsize>(s->text.size()) : 0;
}

const jchar* JNICALL GetStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  Call c(env, "GetStringChars");
  Object* s = c.string(string);
  if (!c.ok) return nullptr;
  if (isCopy) *isCopy = JNI_TRUE;
  // Exactly the string's characters, with no terminator after them, as a JVM hands them out.
  return static_cast<const jchar*>(
      acquire(c, "GetStringChars", s, 0, false, s->text.data(), s->text.size() * sizeof(char16_t)));
}

void JNICALL ReleaseStringChars(JNIEnv* env, jstring string, const jchar* chars) {
  Call c(env, "ReleaseStringChars", WithException);
  Object* s = c.string(string);
  release(c, s, chars, 0, false, nullptr, 0);
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* bytes) {
  Call c(env, "NewStringUTF");
  if (!c.ok || !bytes || !c.heapHasRoom()) return nullptr;
  return static_cast<jstring>(c.local(c.impl.newString(decodeModifiedUtf8(bytes))));
}

jsize JNICALL GetStringUTFLength(JNIEnv* env, jstring string) {
  Call c(env, "GetStringUTFLength");
  Object* s = c.string(string);
  return c.ok ? static_cast<jsize>(encodeModifiedUtf8(s->text.data(), s->text.size()).size()) : 0;
}

const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  Call c(env, "GetStringUTFChars");
  Object* s = c.string(string);
  if (!c.ok) return nullptr;
  if (isCopy) *isCopy = JNI_TRUE;
  const std::string bytes = encodeModifiedUtf8(s->text.data(), s->text.size());
  return static_cast<const char*>(acquire(c, "GetStringUTFChars", s, 0, false, bytes.c_str(), bytes.size() + 1));
}

void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring string, const char* chars) {
  Call c(env, "ReleaseStringUTFChars", WithException);
  Object* s = c.string(string);
  release(c, s, chars, 0, false, nullptr, 0);
}

bool stringRange(Call& c, Object* s, jsize start, jsize length) {
  if (!c.ok) return false;
  if (start < 0 || length < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > s->text.size()) {
    c.throwNew("java/lang/StringIndexOutOfBoundsException",
               std::to_string(start) + "+" + std::to_string(length) + " of " + std::to_string(s->text.size()));
    return false;
  }
  return true;
}

void JNICALL GetStringRegion(JNIEnv* env, jstring string, jsize start, jsize length, jchar* buffer) {
  Call c(env, "GetStringRegion");
  Object* s = c.string(string);
  if (!stringRange(c, s, start, length)) return;
  if (length) std::memcpy(buffer, s->text.data() + start, static_cast<std::size_t>(length) * sizeof(jchar));
}

void JNICALL GetStringUTFRegion(JNIEnv* env, jstring string, jsize start, jsize length, char* buffer) {
  Call c(env, "GetStringUTFRegion");
  Object* s = c.string(string);
  if (!stringRange(c, s, start, length)) return;
  const std::string bytes = encodeModifiedUtf8(s->text.data() + start, static_cast<std::size_t>(length));
  std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
}

const jchar* JNICALL GetStringCritical(JNIEnv* env, jstring string, jboolean* isCopy) {
  Call c(env, "GetStringCritical", InCritical);
  Object* s = c.string(string);
  if (!c.ok) return nullptr;
  if (isCopy) *isCopy = JNI_TRUE;
  return static_cast<const jchar*>(
      acquire(c, "GetStringCritical", s, 0, true, s->text.data(), s->text.size() * sizeof(char16_t)));
}

void JNICALL ReleaseStringCritical(JNIEnv* env, jstring string, const jchar* chars) {
  Call c(env, "ReleaseStringCritical", InCritical | WithException);
  Object* s = c.string(string);
  release(c, s, chars, 0, true, nullptr, 0);
}

jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
  Call c(env, "GetArrayLength");
  Object* a = c.array(array);
  return c.ok ? static_cast<jsize>(a->length) : 0;
}

jobjectArray JNICALL NewObjectArray(JNIEnv* env, jsize length, jclass elementClass, jobject initial) {
  Call c(env, "NewObjectArray");
  Class* cls = c.cls(elementClass, "the element class");
  Object* init = c.object(initial, "the initial element");
  if (!c.ok) return nullptr;
  if (length < 0) {
    c.throwNew("java/lang/NegativeArraySizeException", std::to_string(length));
    return nullptr;
  }
  if (init && !Host::Impl::isSubclass(init->cls, cls)) {
    c.fault("initial element " + c.impl.describe(init) + " is not a " + cls->name);
    return nullptr;
  }
  if (!c.heapHasRoom()) return nullptr;
  Object* array = c.impl.newObjectArray(cls, static_cast<std::size_t>(length));
  for (Object*& element : array->elements) element = init;
  return static_cast<jobjectArray>(c.local(array));
}

Object* objectArray(Call& c, jobjectArray array, jsize index) {
  Object* a = c.array(array);
  if (c.ok && a->kind != Kind::ObjectArray) c.fault(c.impl.describe(a) + " is not an object array");
  if (!c.ok) return nullptr;
  if (index < 0 || static_cast<std::size_t>(index) >= a->length) {
    c.throwNew("java/lang/ArrayIndexOutOfBoundsException",
               "Index " + std::to_string(index) + " out of bounds for length " + std::to_string(a->length));
    return nullptr;
  }
  return a;
}

jobject JNICALL GetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index) {
  Call c(env, "GetObjectArrayElement");
  Object* a = objectArray(c, array, index);
  return a ? c.local(a->elements[static_cast<std::size_t>(index)]) : nullptr;
}

void JNICALL SetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject element) {
  Call c(env, "SetObjectArrayElement");
  Object* item = c.object(element, "the element");
  Object* a = objectArray(c, array, index);
  if (!a) return;
  if (item && !Host::Impl::isSubclass(item->cls, a->cls->elementClass)) {
    c.throwNew("java/lang/ArrayStoreException", item->cls->name);
    return;
  }
  a->elements[static_cast<std::size_t>(index)] = item;
}

template <typename T, typename A> A JNICALL newArray(JNIEnv* env, jsize length) {
  Call c(env, named<T>("New", "Array"));
  if (!c.ok) return nullptr;
  if (length < 0) {
    c.throwNew("java/lang/NegativeArraySizeException", std::to_string(length));
    return nullptr;
  }
  if (!c.heapHasRoom()) return nullptr;
  return static_cast<A>(c.local(c.impl.newPrimitiveArray(Type<T>::sig, static_cast<std::size_t>(length))));
}

template <typename T, typename A> T* JNICALL getArrayElements(JNIEnv* env, A array, jboolean* isCopy) {
  const std::string name = named<T>("Get", "ArrayElements");
  Call c(env, name);
  Object* a = c.primitiveArray(array, Type<T>::sig);
  if (!c.ok) return nullptr;
  if (isCopy) *isCopy = JNI_TRUE;
  return static_cast<T*>(acquire(c, name, a, Type<T>::sig, false, a->bytes.data(), a->bytes.size()));
}

template <typename T, typename A> void JNICALL releaseArrayElements(JNIEnv* env, A array, T* elements, jint mode) {
  Call c(env, named<T>("Release", "ArrayElements"), WithException);
  Object* a = c.primitiveArray(array, Type<T>::sig);
  if (c.ok) release(c, a, elements, mode, false, a->bytes.data(), a->bytes.size());
}

template <typename T> bool arrayRange(Call& c, Object* a, jsize start, jsize length) {
  if (!c.ok) return false;
  if (start < 0 || length < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > a->length) {
    c.throwNew("java/lang/ArrayIndexOutOfBoundsException",
               std::to_string(start) + "+" + std::to_string(length) + " of " + std::to_string(a->length));
    return false;
  }
  return true;
}

template <typename T, typename A>
void JNICALL getArrayRegion(JNIEnv* env, A array, jsize start, jsize length, T* buffer) {
  Call c(env, named<T>("Get", "ArrayRegion"));
  Object* a = c.primitiveArray(array, Type<T>::sig);
  if (!arrayRange<T>(c, a, start, length) || !length) return;
  std::memcpy(buffer, a->bytes.data() + static_cast<std::size_t>(start) * sizeof(T),
              static_cast<std::size_t>(length) * sizeof(T));
}

template <typename T, typename A>
void JNICALL setArrayRegion(JNIEnv* env, A array, jsize start, jsize length, const T* buffer) {
  Call c(env, named<T>("Set", "ArrayRegion"));
  Object* a = c.primitiveArray(array, Type<T>::sig);
  if (!arrayRange<T>(c, a, start, length) || !length) return;
  std::memcpy(a->bytes.data() + static_cast<std::size_t>(start) * sizeof(T), buffer,
              static_cast<std::size_t>(length) * sizeof(T));
}

void* JNICALL GetPrimitiveArrayCritical(JNIEnv* env, jarray array, jboolean* isCopy) {
  Call c(env, "GetPrimitiveArrayCritical", InCritical);
  Object* a = c.array(array);
  if (c.ok && a->kind != Kind::PrimitiveArray) c.fault(c.impl.describe(a) + " is not a primitive array");
  if (!c.ok) return nullptr;
  if (isCopy) *isCopy = JNI_TRUE;
  return acquire(c, "GetPrimitiveArrayCritical", a, a->cls->arrayOf, true, a->bytes.data(), a->bytes.size());
}

void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* env, jarray array, void* elements, jint mode) {
  Call c(env, "ReleasePrimitiveArrayCritical", InCritical | WithException);
  Object* a = c.array(array);
  if (c.ok && a->kind != Kind::PrimitiveArray) c.fault(c.impl.describe(a) + " is not a primitive array");
  if (c.ok) release(c, a, elements, mode, true, a->bytes.data(), a->bytes.size());
}

jint JNICALL GetJavaVM(JNIEnv* env, JavaVM** vm) {
  Call c(env, "GetJavaVM");
  if (c.ok && !vm) c.fault("null result pointer");
  if (!c.ok) return JNI_ERR;
  *vm = &c.impl.vm.vm;
  return JNI_OK;
}

// ---- the invocation interface --------------------------------------------------------------------

Host::Impl& vmImpl(JavaVM* vm, const char* name) {
  auto* hv = reinterpret_cast<HostVm*>(vm);
  if (!vm || hv->magic != kVmMagic) {
    std::fprintf(stderr, "JNI host: %s called with a JavaVM the host did not make\n", name);
    std::fflush(stderr);
    std::abort();
  }
  return *hv->impl;
}

bool supportedVersion(jint version) {
  return version == JNI_VERSION_1_1 || version == JNI_VERSION_1_2 || version == JNI_VERSION_1_4 ||
         version == JNI_VERSION_1_6 || version == JNI_VERSION_1_8 || version == JNI_VERSION_9 ||
         version == JNI_VERSION_10;
}

jint JNICALL DestroyJavaVM(JavaVM* vm) {
  Host::Impl& impl = vmImpl(vm, "DestroyJavaVM");
  std::unique_lock<std::mutex> lock(impl.mutex);
  if (impl.destroyed) {
    impl.fault("DestroyJavaVM: called twice");
    return JNI_ERR;
  }
  Thread* self = impl.currentThread();
  if (!self) self = impl.attach("DestroyJavaVM", false);
  // The JVM waits for the application's other non-daemon threads to end.
  while (impl.attachedNonDaemonOthers(self) > 0) {
    if (!impl.threadsChanged.wait_for(lock, std::chrono::seconds(5),
                                      [&] { return impl.attachedNonDaemonOthers(self) == 0; })) {
      std::fprintf(stderr, "JNI host: DestroyJavaVM waits for %u attached non-daemon threads\n",
                   static_cast<unsigned>(impl.attachedNonDaemonOthers(self)));
      std::fflush(stderr);
    }
  }
  impl.detach(self);
  impl.destroyed = true;
  std::function<void()> observer = impl.destroyObserver;
  lock.unlock();
  if (observer) observer();
  return JNI_OK;
}

jint attachThread(JavaVM* vm, void** penv, void* args, bool daemon, const char* name) {
  Host::Impl& impl = vmImpl(vm, name);
  std::lock_guard<std::mutex> lock(impl.mutex);
  if (!penv) {
    impl.fault(std::string(name) + ": null result pointer");
    return JNI_ERR;
  }
  if (impl.destroyed) {
    *penv = nullptr;
    return JNI_ERR;
  }
  Thread* thread = impl.currentThread();
  if (!thread && impl.attachAnswer != JNI_OK) {
    // A JVM that is shutting down or out of memory: the thread stays unattached.
    ++impl.refusedAttaches;
    *penv = nullptr;
    return impl.attachAnswer;
  }
  if (!thread) {
    std::string threadName = "Thread-" + std::to_string(impl.threads.size());
    if (auto* attachArgs = static_cast<JavaVMAttachArgs*>(args)) {
      if (!supportedVersion(attachArgs->version)) return JNI_EVERSION;
      if (attachArgs->name) threadName = attachArgs->name;
    }
    thread = impl.attach(threadName, daemon);
  }
  *penv = &thread->env.env;
  return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM* vm, void** penv, void* args) {
  return attachThread(vm, penv, args, false, "AttachCurrentThread");
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM* vm, void** penv, void* args) {
  return attachThread(vm, penv, args, true, "AttachCurrentThreadAsDaemon");
}

jint JNICALL DetachCurrentThread(JavaVM* vm) {
  Host::Impl& impl = vmImpl(vm, "DetachCurrentThread");
  std::lock_guard<std::mutex> lock(impl.mutex);
  Thread* thread = impl.currentThread();
  if (!thread) return JNI_OK;
  if (thread->criticalDepth > 0) {
    impl.fault("DetachCurrentThread: called inside a critical region");
    return JNI_ERR;
  }
  if (impl.inJavaOrNativeCode(thread)) {
    impl.fault("DetachCurrentThread: called while a Java or native method runs on the thread");
    return JNI_ERR;
  }
  impl.detach(thread);
  return JNI_OK;
}

jint JNICALL GetEnv(JavaVM* vm, void** penv, jint version) {
  Host::Impl& impl = vmImpl(vm, "GetEnv");
  std::lock_guard<std::mutex> lock(impl.mutex);
  if (!penv) {
    impl.fault("GetEnv: null result pointer");
    return JNI_ERR;
  }
  *penv = nullptr;
  Thread* thread = impl.currentThread();
  if (!thread) return JNI_EDETACHED;
  if (!supportedVersion(version)) return JNI_EVERSION;
  *penv = &thread->env.env;
  return JNI_OK;
}

// ---- unimplemented slots -------------------------------------------------------------------------

#define KX_JNI_FUNCTION(name)                                                                                          \
  [[noreturn]] void JNICALL trap_##name() { unimplemented(#name); }
#include "jni_function_names.inc"
#undef KX_JNI_FUNCTION

JNINativeInterface_ makeNativeInterface() {
  JNINativeInterface_ t{};
#define KX_JNI_FUNCTION(name) t.name = reinterpret_cast<decltype(t.name)>(&trap_##name);
#include "jni_function_names.inc"
#undef KX_JNI_FUNCTION

  t.GetVersion = &GetVersion;
  t.FindClass = &FindClass;
  t.GetSuperclass = &GetSuperclass;
  t.IsAssignableFrom = &IsAssignableFrom;
  t.Throw = &Throw;
  t.ThrowNew = &ThrowNew;
  t.ExceptionOccurred = &ExceptionOccurred;
  t.ExceptionDescribe = &ExceptionDescribe;
  t.ExceptionClear = &ExceptionClear;
  t.ExceptionCheck = &ExceptionCheck;
  t.FatalError = &FatalError;
  t.PushLocalFrame = &PushLocalFrame;
  t.PopLocalFrame = &PopLocalFrame;
  t.NewGlobalRef = &NewGlobalRef;
  t.DeleteGlobalRef = &DeleteGlobalRef;
  t.DeleteLocalRef = &DeleteLocalRef;
  t.IsSameObject = &IsSameObject;
  t.NewLocalRef = &NewLocalRef;
  t.EnsureLocalCapacity = &EnsureLocalCapacity;
  t.NewWeakGlobalRef = &NewWeakGlobalRef;
  t.DeleteWeakGlobalRef = &DeleteWeakGlobalRef;
  t.GetObjectRefType = &GetObjectRefType;
  t.AllocObject = &AllocObject;
  t.NewObject = &NewObject;
  t.NewObjectV = &NewObjectV;
  t.NewObjectA = &NewObjectA;
  t.GetObjectClass = &GetObjectClass;
  t.IsInstanceOf = &IsInstanceOf;
  t.GetMethodID = &GetMethodID;
  t.GetStaticMethodID = &GetStaticMethodID;
  t.GetFieldID = &GetFieldID;
  t.GetStaticFieldID = &GetStaticFieldID;
  t.NewString = &NewString;
  t.GetStringLength = &GetStringLength;
  t.GetStringChars = &GetStringChars;
  t.ReleaseStringChars = &ReleaseStringChars;
  t.NewStringUTF = &NewStringUTF;
  t.GetStringUTFLength = &GetStringUTFLength;
  t.GetStringUTFChars = &GetStringUTFChars;
  t.ReleaseStringUTFChars = &ReleaseStringUTFChars;
  t.GetStringRegion = &GetStringRegion;
  t.GetStringUTFRegion = &GetStringUTFRegion;
  t.GetStringCritical = &GetStringCritical;
  t.ReleaseStringCritical = &ReleaseStringCritical;
  t.GetArrayLength = &GetArrayLength;
  t.NewObjectArray = &NewObjectArray;
  t.GetObjectArrayElement = &GetObjectArrayElement;
  t.SetObjectArrayElement = &SetObjectArrayElement;
  t.GetPrimitiveArrayCritical = &GetPrimitiveArrayCritical;
  t.ReleasePrimitiveArrayCritical = &ReleasePrimitiveArrayCritical;
  t.GetJavaVM = &GetJavaVM;

#define KX_JNI_CALLS(Name, T)                                                                                          \
  t.Call##Name##Method = &callMethod<T>;                                                                               \
  t.Call##Name##MethodV = &callMethodV<T>;                                                                             \
  t.Call##Name##MethodA = &callMethodA<T>;                                                                             \
  t.CallNonvirtual##Name##Method = &callNonvirtualMethod<T>;                                                           \
  t.CallNonvirtual##Name##MethodV = &callNonvirtualMethodV<T>;                                                         \
  t.CallNonvirtual##Name##MethodA = &callNonvirtualMethodA<T>;                                                         \
  t.CallStatic##Name##Method = &callStaticMethod<T>;                                                                   \
  t.CallStatic##Name##MethodV = &callStaticMethodV<T>;                                                                 \
  t.CallStatic##Name##MethodA = &callStaticMethodA<T>;
#define KX_JNI_FIELDS(Name, T)                                                                                         \
  t.Get##Name##Field = &getField<T>;                                                                                   \
  t.Set##Name##Field = &setField<T>;                                                                                   \
  t.GetStatic##Name##Field = &getStaticField<T>;                                                                       \
  t.SetStatic##Name##Field = &setStaticField<T>;
#define KX_JNI_ARRAYS(Name, T, A)                                                                                      \
  t.New##Name##Array = &newArray<T, A>;                                                                                \
  t.Get##Name##ArrayElements = &getArrayElements<T, A>;                                                                \
  t.Release##Name##ArrayElements = &releaseArrayElements<T, A>;                                                        \
  t.Get##Name##ArrayRegion = &getArrayRegion<T, A>;                                                                    \
  t.Set##Name##ArrayRegion = &setArrayRegion<T, A>;
#define KX_JNI_PRIMITIVE(Name, T, A) KX_JNI_CALLS(Name, T) KX_JNI_FIELDS(Name, T) KX_JNI_ARRAYS(Name, T, A)

  KX_JNI_CALLS(Object, jobject)
  KX_JNI_FIELDS(Object, jobject)
  KX_JNI_CALLS(Void, void)
  KX_JNI_PRIMITIVE(Boolean, jboolean, jbooleanArray)
  KX_JNI_PRIMITIVE(Byte, jbyte, jbyteArray)
  KX_JNI_PRIMITIVE(Char, jchar, jcharArray)
  KX_JNI_PRIMITIVE(Short, jshort, jshortArray)
  KX_JNI_PRIMITIVE(Int, jint, jintArray)
  KX_JNI_PRIMITIVE(Long, jlong, jlongArray)
  KX_JNI_PRIMITIVE(Float, jfloat, jfloatArray)
  KX_JNI_PRIMITIVE(Double, jdouble, jdoubleArray)
#undef KX_JNI_PRIMITIVE
#undef KX_JNI_ARRAYS
#undef KX_JNI_FIELDS
#undef KX_JNI_CALLS
  return t;
}

JNIInvokeInterface_ makeInvokeInterface() {
  JNIInvokeInterface_ t{};
  t.DestroyJavaVM = &DestroyJavaVM;
  t.AttachCurrentThread = &AttachCurrentThread;
  t.DetachCurrentThread = &DetachCurrentThread;
  t.GetEnv = &GetEnv;
  t.AttachCurrentThreadAsDaemon = &AttachCurrentThreadAsDaemon;
  return t;
}

} // namespace

// ---- native methods called as a JVM calls them (callNative) ---------------------------------------

bool Host::enterNativeMethod(JNIEnv* env) {
  // Java code only runs, and so only calls a native method, outside critical regions and with no
  // exception pending.
  Call c(env, "a native method call");
  if (c.ok) c.impl.pushFrame(c.thread, FrameKind::Native);
  return c.ok;
}

jobject Host::nativeArgument(JNIEnv* env, jobject ref) {
  Call c(env, "a native method's argument");
  Object* target = c.object(ref, "the argument");
  return c.ok ? c.local(target) : nullptr;
}

jobject Host::leaveNativeMethod(JNIEnv* env, jobject result) {
  Call c(env, "a native method's return", InCritical | WithException);
  if (!c.ok) return nullptr;
  auto native = std::find_if(c.thread->frames.rbegin(), c.thread->frames.rend(),
                             [](const Frame& frame) { return frame.kind == FrameKind::Native; });
  if (native == c.thread->frames.rend()) {
    c.fault("no native method runs on this thread");
    return nullptr;
  }
  if (c.thread->criticalDepth > 0) c.fault("returned inside a critical region");
  Object* returned = c.object(result, "the result");
  // The JVM frees every local reference of the call, those of frames it pushed and left included.
  const std::size_t depth = static_cast<std::size_t>(c.thread->frames.rend() - native) - 1;
  while (c.thread->frames.size() > depth) c.impl.popFrame(c.thread);
  return c.local(returned);
}

const JNINativeInterface_* nativeInterface() {
  static const JNINativeInterface_ table = makeNativeInterface();
  return &table;
}

const JNIInvokeInterface_* invokeInterface() {
  static const JNIInvokeInterface_ table = makeInvokeInterface();
  return &table;
}

} // namespace jnihost
