#include "jni_host.h"

#include "jni_host_model.h"
#include "modified_utf8.h"

#include <cstdio>
#include <cstdlib>

namespace jnihost {

namespace {

// Default handler: writes the message to stderr, flushes so it reaches the log, and aborts, so any
// misuse ends the test process unless setFaultHandler installs another.
void defaultFaultHandler(const std::string& message) {
  std::fprintf(stderr, "JNI host: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// One field or one parameter type starting at text[pos]; pos moves past it.
bool parseType(const std::string& text, std::size_t& pos, bool allowVoid) {
  // Running out of text while a type is expected fails, e.g. "(I" ends inside the parameter list.
  if (pos >= text.size()) return false;
  const char c = text[pos];
  // 'V' is consumed even when it is not allowed; a false return makes the whole signature bad, so
  // the moved pos no longer matters.
  if (c == 'V') {
    ++pos;
    return allowVoid;
  }
  // An array recurses on its element type with void forbidden: "[I" and "[[Ljava/lang/String;"
  // pass, "[V" fails.
  if (c == '[') {
    ++pos;
    return parseType(text, pos, false);
  }
  if (c == 'L') {
    const std::size_t end = text.find(';', pos);
    // A class type runs to the next ';'; a missing ';' fails, and so does the empty name "L;".
    if (end == std::string::npos || end == pos + 1) return false;
    // A '.' before the ';' means a dotted name like "Ljava.lang.String;", which is rejected; only
    // slash form is accepted.
    if (text.find('.', pos) < end) return false;
    pos = end + 1;
    return true;
  }
  // Any other character must be one of the eight primitive codes.
  if (std::string("ZBCSIJFD").find(c) == std::string::npos) return false;
  ++pos;
  return true;
}

// Built-in throwables, each row a class name and its superclass. The constructor defines them in
// row order and looks the parent up by name, so every parent must be Throwable or appear on an
// earlier row.
const char* kThrowables[][2] = {
    {"java/lang/Exception", "java/lang/Throwable"},
    {"java/lang/Error", "java/lang/Throwable"},
    {"java/lang/RuntimeException", "java/lang/Exception"},
    {"java/lang/ReflectiveOperationException", "java/lang/Exception"},
    {"java/lang/ClassNotFoundException", "java/lang/ReflectiveOperationException"},
    {"java/lang/InstantiationException", "java/lang/ReflectiveOperationException"},
    {"java/lang/NullPointerException", "java/lang/RuntimeException"},
    {"java/lang/IllegalArgumentException", "java/lang/RuntimeException"},
    {"java/lang/IllegalStateException", "java/lang/RuntimeException"},
    {"java/lang/ArrayStoreException", "java/lang/RuntimeException"},
    {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException"},
    {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException"},
    {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
    {"java/lang/StringIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException"},
    {"java/lang/LinkageError", "java/lang/Error"},
    {"java/lang/NoClassDefFoundError", "java/lang/LinkageError"},
    {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError"},
    {"java/lang/NoSuchFieldError", "java/lang/IncompatibleClassChangeError"},
    {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError"},
    {"java/lang/VirtualMachineError", "java/lang/Error"},
    {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError"},
};

} // namespace

// Splits "(ILjava/lang/String;)V" into parameters {"I", "Ljava/lang/String;"} and result "V". On
// failure it returns false with parameters possibly partly filled and result untouched.
bool parseMethodSignature(const std::string& signature, std::vector<std::string>& parameters, std::string& result) {
  parameters.clear();
  if (signature.empty() || signature[0] != '(') return false;
  std::size_t pos = 1;
  // Parameters are parsed until ')', with void forbidden, so "(V)V" fails.
  while (pos < signature.size() && signature[pos] != ')') {
    const std::size_t start = pos;
    if (!parseType(signature, pos, false)) return false;
    parameters.push_back(signature.substr(start, pos - start));
  }
  // Running out of text without ')' fails.
  if (pos >= signature.size()) return false;
  ++pos;
  const std::size_t start = pos;
  // The result may be void, and nothing may follow it, so "()VI" fails.
  if (!parseType(signature, pos, true) || pos != signature.size()) return false;
  result = signature.substr(start);
  return true;
}

// A field signature is exactly one non-void type: "I" passes, "II" and "V" fail.
bool validFieldSignature(const std::string& signature) {
  std::size_t pos = 0;
  return parseType(signature, pos, false) && pos == signature.size();
}

// Byte width of one element of a primitive array by type code; any other code gives 0, which
// leaves such an array with no storage.
std::size_t elementSize(char type) {
  switch (type) {
  case 'Z':
    return sizeof(jboolean);
  case 'B':
    return sizeof(jbyte);
  case 'C':
    return sizeof(jchar);
  case 'S':
    return sizeof(jshort);
  case 'I':
    return sizeof(jint);
  case 'J':
    return sizeof(jlong);
  case 'F':
    return sizeof(jfloat);
  case 'D':
    return sizeof(jdouble);
  default:
    return 0;
  }
}

// Wires the JavaVM table and marks it with kVmMagic and this Impl, so hostOf can recognise the
// pointer and find the host.
Host::Impl::Impl(Host* owner) : host(owner), faultHandler(defaultFaultHandler) {
  vm.vm.functions = invokeInterface();
  vm.magic = kVmMagic;
  vm.impl = this;
  Class* object = define("java/lang/Object", nullptr);
  define("java/lang/Class", object);
  // Class mirrors of the first two classes were made before java/lang/Class existed.
  for (auto& entry : classes) entry.second->mirror->cls = classes["java/lang/Class"].get();
  Class* string = define("java/lang/String", object);
  // Works by calling back through the JNI table on the caller's env, so it sees the same string
  // object as any native code would.
  addMethod(string, "length", "()I", false, [](JNIEnv* env, jobject self, const jvalue*) {
    return value(env->GetStringLength(static_cast<jstring>(self)));
  });
  Class* throwable = define("java/lang/Throwable", object);
  // detailMessage is the single slot that throwNew and pendingExceptionMessage read. The lambdas
  // capture this Field pointer and pass it as a jfieldID.
  Field* message = addField(throwable, "detailMessage", "Ljava/lang/String;", false);
  addMethod(throwable, "<init>", "(Ljava/lang/String;)V", false, [message](JNIEnv* env, jobject self, const jvalue* a) {
    env->SetObjectField(self, reinterpret_cast<jfieldID>(message), a[0].l);
    return noValue();
  });
  addMethod(throwable, "getMessage", "()Ljava/lang/String;", false,
            [message](JNIEnv* env, jobject self, const jvalue*) {
              return value(env->GetObjectField(self, reinterpret_cast<jfieldID>(message)));
            });
  // Each throwable is defined under the parent named in its row.
  for (const auto& pair : kThrowables) define(pair[0], classNamed(pair[1]));
  Class* point = define("java/awt/Point", object);
  for (const char* name : {"x", "y"}) addField(point, name, "I", false);
  Class* rectangle = define("java/awt/Rectangle", object);
  for (const char* name : {"x", "y", "width", "height"}) addField(rectangle, name, "I", false);
  // The Point and Rectangle constructors find their int fields by name through GetFieldID on the
  // object's class and store the arguments in order.
  addMethod(point, "<init>", "(II)V", false, [](JNIEnv* env, jobject self, const jvalue* a) {
    jclass cls = env->GetObjectClass(self);
    env->SetIntField(self, env->GetFieldID(cls, "x", "I"), a[0].i);
    env->SetIntField(self, env->GetFieldID(cls, "y", "I"), a[1].i);
    return noValue();
  });
  addMethod(rectangle, "<init>", "(IIII)V", false, [](JNIEnv* env, jobject self, const jvalue* a) {
    jclass cls = env->GetObjectClass(self);
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) env->SetIntField(self, env->GetFieldID(cls, names[i], "I"), a[i].i);
    return noValue();
  });
  // The constructing thread is attached as non-daemon "main" and marked as the VM's creator, which
  // lets visibleTo show it application classes when no method frame is on its stack.
  attach("main", false)->madeTheVm = true;
}

// Each message is logged before the handler runs, so faults() still lists it if the handler
// returns. Host methods call this while holding the mutex, so a handler must not call those
// methods again.
void Host::Impl::fault(const std::string& message) {
  faultLog.push_back(message);
  faultHandler(message);
}

// Makes a class and its mirror object. The map entry for name is overwritten, so defineTestClass
// checks for duplicates before calling this.
Class* Host::Impl::define(const std::string& name, Class* super) {
  auto cls = std::make_unique<Class>();
  cls->name = name;
  cls->super = super;
  Class* raw = cls.get();
  classes[name] = std::move(cls);
  // The mirror's class is java/lang/Class once that exists; while Object is being defined it is
  // null, and the constructor's loop patches it.
  auto found = classes.find("java/lang/Class");
  raw->mirror = allocate(found == classes.end() ? nullptr : found->second.get(), Kind::ClassMirror);
  raw->mirror->mirrorOf = raw;
  // Every non-array class gets a no-argument <init> that does nothing, so a ()V constructor can be
  // found for any defined class; a later addMethod with the same signature replaces it.
  if (name[0] != '[') addMethod(raw, "<init>", "()V", false, [](JNIEnv*, jobject, const jvalue*) { return noValue(); });
  return raw;
}

// Returns a defined class or, for a well-formed array name, makes the array class on demand and
// keeps it. Example: "[[I" recurses on "[I", whose primitive element leaves elementClass null.
// "[[I" then gets elementClass "[I".
Class* Host::Impl::classNamed(const std::string& name) {
  auto found = classes.find(name);
  if (found != classes.end()) return found->second.get();
  if (name.size() < 2 || name[0] != '[' || !validFieldSignature(name)) return nullptr;
  const std::string element = name.substr(1);
  Class* elementClass = nullptr;
  if (element[0] == 'L') {
    // Strips the 'L' and ';' to get the class name; "[Lfoo/Bar;" yields null when foo/Bar is not
    // defined.
    elementClass = classNamed(element.substr(1, element.size() - 2));
    if (!elementClass) return nullptr;
  } else if (element[0] == '[') {
    elementClass = classNamed(element);
    if (!elementClass) return nullptr;
  }
  // Array classes extend Object and are application classes exactly when their element class is,
  // so visibleTo treats an array like its element.
  Class* cls = define(name, classes["java/lang/Object"].get());
  cls->arrayOf = element[0];
  cls->elementClass = elementClass;
  cls->application = elementClass && elementClass->application;
  return cls;
}

// Appends without checking for duplicates; the lookups return the first match, so a later field of
// the same name in the same class is never found.
Field* Host::Impl::addField(Class* cls, const std::string& name, const std::string& signature, bool isStatic) {
  auto field = std::make_unique<Field>();
  field->owner = cls;
  field->name = name;
  field->signature = signature;
  field->isStatic = isStatic;
  Field* raw = field.get();
  cls->fields.push_back(std::move(field));
  knownFields.insert(raw);
  return raw;
}

Method* Host::Impl::addMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic,
                              MethodBody body) {
  // Same name, signature and staticness replace the body in place and keep the Method pointer, so
  // method IDs already handed out stay valid.
  for (auto& existing : cls->methods) {
    if (existing->name == name && existing->signature == signature && existing->isStatic == isStatic) {
      existing->body = std::move(body);
      return existing.get();
    }
  }
  auto method = std::make_unique<Method>();
  method->owner = cls;
  method->name = name;
  method->signature = signature;
  method->isStatic = isStatic;
  method->body = std::move(body);
  // The parse result is ignored: Host::addMethod validates signatures first, and internal callers
  // pass fixed ones.
  parseMethodSignature(signature, method->parameters, method->result);
  Method* raw = method.get();
  cls->methods.push_back(std::move(method));
  knownMethods.insert(raw);
  return raw;
}

// Objects are owned by the objects list until Impl is destroyed and are never freed here, so
// Object pointers in slots, arrays and refs stay valid.
Object* Host::Impl::allocate(Class* cls, Kind kind) {
  auto object = std::make_unique<Object>();
  object->kind = kind;
  object->cls = cls;
  Object* raw = object.get();
  objects.push_back(std::move(object));
  return raw;
}

Object* Host::Impl::newString(const std::u16string& text) {
  Object* object = allocate(classNamed("java/lang/String"), Kind::String);
  object->text = text;
  return object;
}

Object* Host::Impl::newPrimitiveArray(char type, std::size_t length) {
  Object* array = allocate(classNamed(std::string("[") + type), Kind::PrimitiveArray);
  array->length = length;
  // Storage is zeroed, length times element width: 'J' with length 3 gives 24 bytes.
  array->bytes.assign(length * elementSize(type), 0);
  return array;
}

Object* Host::Impl::newObjectArray(Class* elementClass, std::size_t length) {
  const std::string& e = elementClass->name;
  // Element name to array name: "java/lang/String" becomes "[Ljava/lang/String;", and "[I" becomes
  // "[[I". Elements start null.
  Object* array = allocate(classNamed(e[0] == '[' ? "[" + e : "[L" + e + ";"), Kind::ObjectArray);
  array->length = length;
  array->elements.assign(length, nullptr);
  return array;
}

// Searches the class, then each superclass; the first match on name, signature and staticness
// wins.
Field* Host::Impl::findField(Class* cls, const std::string& name, const std::string& signature, bool isStatic) {
  for (Class* c = cls; c; c = c->super)
    for (auto& field : c->fields)
      if (field->name == name && field->signature == signature && field->isStatic == isStatic) return field.get();
  return nullptr;
}

Method* Host::Impl::findMethod(Class* cls, const std::string& name, const std::string& signature, bool isStatic) {
  for (Class* c = cls; c; c = c->super) {
    for (auto& method : c->methods)
      if (method->name == name && method->signature == signature && method->isStatic == isStatic) return method.get();
    // A constructor is looked up only in the class itself, so a missing <init> is not satisfied by
    // a superclass's.
    if (name == "<init>") break; // constructors are not inherited
  }
  return nullptr;
}

// Two reference arrays compare their element classes, so "[Ljava/lang/String;" counts as a
// subclass of "[Ljava/lang/Object;". If either element is primitive, only the same class matches.
// Otherwise the super chain is walked, and every array class reaches java/lang/Object.
bool Host::Impl::isSubclass(const Class* cls, const Class* of) {
  if (!cls || !of) return false;
  if (cls->arrayOf && of->arrayOf) {
    if (cls->elementClass && of->elementClass) return isSubclass(cls->elementClass, of->elementClass);
    return cls == of;
  }
  for (const Class* c = cls; c; c = c->super)
    if (c == of) return true;
  return false;
}

// Null fits any reference type, and a primitive code never fits an object. For
// "Ljava/lang/String;" the name compared is "java/lang/String". The type must not be empty.
bool Host::Impl::fits(const Object* object, const std::string& type) {
  if (!object) return true;
  std::string name;
  if (type[0] == 'L')
    name = type.substr(1, type.size() - 2);
  else if (type[0] == '[')
    name = type;
  else
    return false;
  auto found = classes.find(name);
  if (found == classes.end()) return true; // a class the test never defined: nothing to compare with
  return isSubclass(object->cls, found->second.get());
}

Thread* Host::Impl::currentThread() {
  // Looks up the calling OS thread; null when it is not attached.
  auto found = attached.find(std::this_thread::get_id());
  return found == attached.end() ? nullptr : found->second;
}

// Each thread gets its own JNIEnv tagged with kEnvMagic and this Impl, plus one base frame so
// newLocal always has a frame to record into. The Thread stays in threads for the history even
// after detaching.
Thread* Host::Impl::attach(const std::string& name, bool daemon) {
  auto thread = std::make_unique<Thread>();
  thread->env.env.functions = nativeInterface();
  thread->env.magic = kEnvMagic;
  thread->env.impl = this;
  thread->env.thread = thread.get();
  thread->record.id = std::this_thread::get_id();
  thread->record.name = name;
  thread->record.daemon = daemon;
  thread->frames.emplace_back();
  Thread* raw = thread.get();
  threads.push_back(std::move(thread));
  // Attaching the same OS thread again replaces its entry in attached; threadsChanged wakes anyone
  // waiting on the attached set.
  attached[raw->record.id] = raw;
  threadsChanged.notify_all();
  return raw;
}

void Host::Impl::detach(Thread* thread) {
  while (!thread->frames.empty()) popFrame(thread);
  thread->attached = false;
  thread->record.detached = true;
  attached.erase(thread->record.id);
  threadsChanged.notify_all();
}

// The handle is the Ref pointer itself. It is listed in the top frame so popFrame releases it, and
// counted in liveLocals and peakLocals. A null object gives a null handle and is not counted.
jobject Host::Impl::newLocal(Thread* thread, Object* object) {
  if (!object) return nullptr;
  auto ref = std::make_unique<Ref>();
  ref->target = object;
  ref->kind = RefKind::Local;
  ref->owner = thread;
  Ref* raw = ref.get();
  refs.push_back(std::move(ref));
  knownRefs.insert(raw);
  thread->frames.back().refs.push_back(raw);
  if (++thread->liveLocals > thread->peakLocals) thread->peakLocals = thread->liveLocals;
  return reinterpret_cast<jobject>(raw);
}

// Global and other non-local refs have no owner thread or frame and are counted only in globals.
jobject Host::Impl::newGlobal(Object* object, RefKind kind) {
  if (!object) return nullptr;
  auto ref = std::make_unique<Ref>();
  ref->target = object;
  ref->kind = kind;
  Ref* raw = ref.get();
  refs.push_back(std::move(ref));
  knownRefs.insert(raw);
  ++globals;
  return reinterpret_cast<jobject>(raw);
}

void Host::Impl::pushFrame(Thread* thread, FrameKind kind, const Class* codeOf) {
  thread->frames.emplace_back();
  thread->frames.back().kind = kind;
  thread->frames.back().codeOf = codeOf;
}

// Refs are marked deleted rather than freed, so a stale handle is caught by targetOf. Refs already
// marked are skipped so liveLocals is not decremented twice.
void Host::Impl::popFrame(Thread* thread) {
  for (Ref* ref : thread->frames.back().refs) {
    if (ref->deleted) continue;
    ref->deleted = true;
    --thread->liveLocals;
  }
  thread->frames.pop_back();
}

bool Host::Impl::inJavaOrNativeCode(const Thread* thread) const {
  // Any frame on the stack counts, not only the top one.
  for (const Frame& frame : thread->frames)
    if (frame.kind == FrameKind::Native || frame.kind == FrameKind::Method) return true;
  return false;
}

// FindClass asks the class loader of the code that runs: a native method's class (the libraries'
// natives all belong to application classes) or the Java method's class. With neither on the
// thread, a thread attached through the invocation interface gets the system class loader, which
// knows the JVM's own classes and the class path but not the classes of the application's loader.
bool Host::Impl::visibleTo(const Thread* thread, const Class* cls) const {
  if (!cls->application) return true;
  // The innermost native or method frame decides: a native frame grants access, and a method frame
  // grants it only if its class is an application class.
  for (auto frame = thread->frames.rbegin(); frame != thread->frames.rend(); ++frame) {
    if (frame->kind == FrameKind::Native) return true;
    if (frame->kind == FrameKind::Method) return frame->codeOf && frame->codeOf->application;
  }
  return thread->madeTheVm;
}

// Builds the exception directly, setting detailMessage without running <init>, and replaces any
// exception already pending. findField walks up to Throwable's field, so className must name a
// class derived from Throwable. The message is decoded as modified UTF-8.
void Host::Impl::throwNew(Thread* thread, const char* className, const std::string& message) {
  Class* cls = classNamed(className);
  Object* exception = allocate(cls, Kind::Plain);
  Field* detail = findField(cls, "detailMessage", "Ljava/lang/String;", false);
  exception->fields[detail].object = newString(decodeModifiedUtf8(message.c_str()));
  thread->pendingException = exception;
}

std::string Host::Impl::describe(const Object* object) {
  if (!object) return "null";
  switch (object->kind) {
  case Kind::String:
    return "\"" + encodeUtf8(object->text) + "\"";
  case Kind::ClassMirror:
    return "class " + object->mirrorOf->name;
  case Kind::PrimitiveArray:
  case Kind::ObjectArray:
    return object->cls->name + " of length " + std::to_string(object->length);
  default:
    return "object of " + object->cls->name;
  }
}

// Counts attached non-daemon threads other than self.
std::size_t Host::Impl::attachedNonDaemonOthers(const Thread* self) const {
  std::size_t count = 0;
  for (const auto& entry : attached)
    if (entry.second != self && !entry.second->record.daemon) ++count;
  return count;
}

// Unlike hostOf, this does not check the magic, so env must be one this host made.
Host::Impl& implOf(JNIEnv* env) { return *reinterpret_cast<HostEnv*>(env)->impl; }

// ---- Host API -------------------------------------------------------------------------------------

Host::Host() : impl_(std::make_unique<Impl>(this)) {}
Host::~Host() = default;

JavaVM* Host::vm() { return &impl_->vm.vm; }

// An unattached caller faults and gets null.
JNIEnv* Host::env() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  if (!thread) {
    impl_->fault("Host::env on a thread that is not attached");
    return nullptr;
  }
  return &thread->env.env;
}

namespace {

// These helpers fault and return null on failure, and every caller checks for null before going
// on.
Class* requireClass(Host::Impl& impl, const std::string& name, const char* what) {
  Class* cls = impl.classNamed(name);
  if (!cls) impl.fault(std::string(what) + ": no class " + name);
  return cls;
}

Thread* requireThread(Host::Impl& impl, const char* what) {
  Thread* thread = impl.currentThread();
  if (!thread) impl.fault(std::string(what) + " on a thread that is not attached");
  return thread;
}

Object* targetOf(Host::Impl& impl, jobject ref, const char* what) {
  // A null handle means a null object and is not a fault; an unknown or deleted handle faults.
  if (!ref) return nullptr;
  auto* r = reinterpret_cast<Ref*>(ref);
  if (!impl.knownRefs.count(r) || r->deleted) {
    impl.fault(std::string(what) + ": not a live reference");
    return nullptr;
  }
  return r->target;
}

// Matches by name and staticness only, ignoring the signature; the first match from the class
// upward wins. A miss faults, naming the class.
Field* fieldNamed(Host::Impl& impl, Class* cls, const std::string& name, bool isStatic, const char* what) {
  for (Class* c = cls; c; c = c->super)
    for (auto& field : c->fields)
      if (field->name == name && field->isStatic == isStatic) return field.get();
  impl.fault(std::string(what) + ": no " + (isStatic ? "static " : "") + "field " + name + " in " + cls->name);
  return nullptr;
}

Slot* slotOf(Object* object, Field* field) {
  if (!field) return nullptr;
  // Static values live in the Field, instance values in the object's map; indexing creates an
  // empty slot on first access.
  return field->isStatic ? &field->staticSlot : &object->fields[field];
}

// Stores a test's value: references by their target, primitives as they are.
void store(Host::Impl& impl, Field* field, Slot* slot, jvalue v, const char* what) {
  if (!slot) return;
  // References are told apart by signature; the unused half is cleared so slotValue reads the
  // right one. A dead handle faults and stores null.
  const bool reference = field->signature[0] == 'L' || field->signature[0] == '[';
  slot->prim = reference ? jvalue{} : v;
  slot->object = reference ? targetOf(impl, v.l, what) : nullptr;
}

jvalue slotValue(Host::Impl& impl, Thread* thread, const Slot* slot) {
  if (!slot) return jvalue{};
  // A reference comes back as a new local ref on the calling thread, which raises
  // localReferenceCount. An unset reference field gives a zero jvalue.
  if (slot->object) return value(impl.newLocal(thread, slot->object));
  return slot->prim;
}

} // namespace

namespace {

void defineTestClass(Host::Impl& impl, const std::string& name, const std::string& superName, bool application,
                     const char* what) {
  // Checks run in order: duplicate name, then name form, then the superclass must exist. Each
  // failure faults and defines nothing.
  if (impl.classes.count(name)) {
    impl.fault(std::string(what) + ": " + name + " is already defined");
    return;
  }
  if (name.empty() || name[0] == '[' || name.find('.') != std::string::npos) {
    impl.fault(std::string(what) + ": " + name + " is not a slash-form class name");
    return;
  }
  if (Class* super = requireClass(impl, superName, what)) impl.define(name, super)->application = application;
}

} // namespace

void Host::defineClass(const std::string& name, const std::string& superName) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Only the JVM itself defines classes in the java packages.
  const bool application = name.compare(0, 5, "java/") != 0;
  defineTestClass(*impl_, name, superName, application, "defineClass");
}

void Host::defineSystemClass(const std::string& name, const std::string& superName) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  defineTestClass(*impl_, name, superName, false, "defineSystemClass");
}

bool Host::hasClass(const std::string& name) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->classes.count(name) != 0;
}

void Host::addField(const std::string& className, const std::string& name, const std::string& signature) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // The signature is checked before the class, so a bad signature faults even for an unknown
  // class.
  if (!validFieldSignature(signature)) return impl_->fault("addField: bad signature " + signature);
  if (Class* cls = requireClass(*impl_, className, "addField")) impl_->addField(cls, name, signature, false);
}

void Host::addStaticField(const std::string& className, const std::string& name, const std::string& signature) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (!validFieldSignature(signature)) return impl_->fault("addStaticField: bad signature " + signature);
  if (Class* cls = requireClass(*impl_, className, "addStaticField")) impl_->addField(cls, name, signature, true);
}

void Host::addMethod(const std::string& className, const std::string& name, const std::string& signature,
                     MethodBody body) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<std::string> parameters;
  std::string result;
  if (!parseMethodSignature(signature, parameters, result))
    return impl_->fault("addMethod: bad signature " + signature);
  // Repeating name and signature replaces the body, including the default no-argument <init>.
  if (Class* cls = requireClass(*impl_, className, "addMethod"))
    impl_->addMethod(cls, name, signature, false, std::move(body));
}

void Host::addStaticMethod(const std::string& className, const std::string& name, const std::string& signature,
                           MethodBody body) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<std::string> parameters;
  std::string result;
  if (!parseMethodSignature(signature, parameters, result))
    return impl_->fault("addStaticMethod: bad signature " + signature);
  if (Class* cls = requireClass(*impl_, className, "addStaticMethod"))
    impl_->addMethod(cls, name, signature, true, std::move(body));
}

jobject Host::newObject(const std::string& className) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = requireThread(*impl_, "newObject");
  Class* cls = requireClass(*impl_, className, "newObject");
  // Both lookups run before the check, so an unattached thread and an unknown class each log a
  // fault. The object is made without running a constructor.
  if (!thread || !cls) return nullptr;
  return impl_->newLocal(thread, impl_->allocate(cls, Kind::Plain));
}

jstring Host::newString(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = requireThread(*impl_, "newString");
  if (!thread) return nullptr;
  return static_cast<jstring>(impl_->newLocal(thread, impl_->newString(decodeModifiedUtf8(utf8.c_str()))));
}

jobjectArray Host::newStringArray(const std::vector<std::string>& utf8Texts) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = requireThread(*impl_, "newStringArray");
  if (!thread) return nullptr;
  // The strings sit in the array directly rather than as handles, so the call adds only one local
  // ref.
  Object* array = impl_->newObjectArray(impl_->classNamed("java/lang/String"), utf8Texts.size());
  for (std::size_t i = 0; i < utf8Texts.size(); ++i)
    array->elements[i] = impl_->newString(decodeModifiedUtf8(utf8Texts[i].c_str()));
  return static_cast<jobjectArray>(impl_->newLocal(thread, array));
}

std::string Host::stringText(jstring text) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Object* object = targetOf(*impl_, text, "stringText");
  // A null handle returns an empty string without a fault.
  if (!object) return "";
  if (object->kind != Kind::String) {
    impl_->fault("stringText: " + impl_->describe(object) + " is not a string");
    return "";
  }
  return encodeUtf8(object->text);
}

std::string Host::classNameOf(jobject object) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Object* target = targetOf(*impl_, object, "classNameOf");
  return target ? target->cls->name : "";
}

jvalue Host::fieldValue(jobject object, const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = requireThread(*impl_, "fieldValue");
  Object* target = targetOf(*impl_, object, "fieldValue");
  if (!thread || !target) return jvalue{};
  return slotValue(*impl_, thread, slotOf(target, fieldNamed(*impl_, target->cls, name, false, "fieldValue")));
}

void Host::setFieldValue(jobject object, const std::string& name, jvalue v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Object* target = targetOf(*impl_, object, "setFieldValue");
  if (!target) return;
  Field* field = fieldNamed(*impl_, target->cls, name, false, "setFieldValue");
  store(*impl_, field, slotOf(target, field), v, "setFieldValue");
}

jvalue Host::staticFieldValue(const std::string& className, const std::string& name) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = requireThread(*impl_, "staticFieldValue");
  Class* cls = requireClass(*impl_, className, "staticFieldValue");
  if (!thread || !cls) return jvalue{};
  return slotValue(*impl_, thread, slotOf(nullptr, fieldNamed(*impl_, cls, name, true, "staticFieldValue")));
}

void Host::setStaticFieldValue(const std::string& className, const std::string& name, jvalue v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Class* cls = requireClass(*impl_, className, "setStaticFieldValue");
  if (!cls) return;
  Field* field = fieldNamed(*impl_, cls, name, true, "setStaticFieldValue");
  store(*impl_, field, slotOf(nullptr, field), v, "setStaticFieldValue");
}

void Host::setFaultHandler(FaultHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // An empty handler restores the default one that aborts.
  impl_->faultHandler = handler ? std::move(handler) : FaultHandler(defaultFaultHandler);
}

std::vector<std::string> Host::faults() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->faultLog;
}

std::vector<Acquisition> Host::outstandingAcquisitions() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<Acquisition> result;
  for (const auto& entry : impl_->acquired)
    result.push_back({entry.second.function, impl_->describe(entry.second.source)});
  return result;
}

std::size_t Host::localReferenceCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  return thread ? thread->liveLocals : 0;
}

std::size_t Host::peakLocalReferenceCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  return thread ? thread->peakLocals : 0;
}

void Host::resetPeakLocalReferenceCount() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Sets the peak to the current count, so a test can measure the peak over the span that follows.
  if (Thread* thread = impl_->currentThread()) thread->peakLocals = thread->liveLocals;
}

std::size_t Host::globalReferenceCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->globals;
}

bool Host::exceptionPending() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  return thread && thread->pendingException;
}

std::string Host::pendingExceptionClass() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  return thread && thread->pendingException ? thread->pendingException->cls->name : "";
}

std::string Host::pendingExceptionMessage() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Thread* thread = impl_->currentThread();
  if (!thread || !thread->pendingException) return "";
  // Indexing the exception's slot map creates an empty slot if detailMessage was never set, giving
  // "".
  Field* detail = impl_->findField(thread->pendingException->cls, "detailMessage", "Ljava/lang/String;", false);
  Object* message = thread->pendingException->fields[detail].object;
  return message ? encodeUtf8(message->text) : "";
}

void Host::clearException() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (Thread* thread = impl_->currentThread()) thread->pendingException = nullptr;
}

std::size_t Host::attachedThreadCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->attached.size();
}

bool Host::isAttached(std::thread::id id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->attached.count(id) != 0;
}

bool Host::wasDetached(std::thread::id id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // True if any record for this id was detached, even if the same OS thread was attached again
  // later.
  for (const auto& thread : impl_->threads)
    if (thread->record.id == id && thread->record.detached) return true;
  return false;
}

std::vector<ThreadRecord> Host::threadHistory() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<ThreadRecord> result;
  for (const auto& thread : impl_->threads) result.push_back(thread->record);
  return result;
}

bool Host::destroyed() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->destroyed;
}

void Host::runOutOfMemoryAfter(std::size_t allocations) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->allocationsLeft = allocations;
}

void Host::refuseAttachWith(jint result) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->attachAnswer = result;
}

std::size_t Host::refusedAttachCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->refusedAttaches;
}

void Host::onFindClass(std::function<void(const std::string&, bool)> observer) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->findClassObserver = std::move(observer);
}

void Host::onDestroy(std::function<void()> observer) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->destroyObserver = std::move(observer);
}

Host& hostOf(JavaVM* vm) {
  auto* hv = reinterpret_cast<HostVm*>(vm);
  // Checks the magic and aborts directly rather than through the fault handler, since an
  // unrecognised pointer leads to no Impl to report to; the null test comes first so magic is read
  // only from a non-null pointer.
  if (!vm || hv->magic != kVmMagic) {
    std::fprintf(stderr, "JNI host: hostOf called with a JavaVM the host did not make\n");
    std::fflush(stderr);
    std::abort();
  }
  return *hv->impl->host;
}

Host& hostOf(JNIEnv* env) {
  auto* he = reinterpret_cast<HostEnv*>(env);
  if (!env || he->magic != kEnvMagic) {
    std::fprintf(stderr, "JNI host: hostOf called with a JNIEnv the host did not make\n");
    std::fflush(stderr);
    std::abort();
  }
  return *he->impl->host;
}

} // namespace jnihost
