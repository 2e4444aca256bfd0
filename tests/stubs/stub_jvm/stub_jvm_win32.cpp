// A jvm.dll for tests: JNI_CreateJavaVM on the JNI host. It reads "stub-jvm.ini" beside itself (the
// application classes it knows, the step that fails, whether main throws) and appends what happens to
// "stub-jvm-record.txt" beside itself, one flushed line at a time, so a test still sees the lines of
// a process that ended inside main.
#define _JNI_IMPLEMENTATION_
#include <windows.h>

#include "jni_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Filled by readConfig on each JNI_CreateJavaVM call. When the ini file or a key is missing, the
// defaults hold: no classes, no failure, and main returns normally.
struct StubConfig {
  std::vector<std::string> classes;
  // Only these two strings are compared, so any other value acts like no failure.
  std::string fail; // "", "create" or "findclass"
  bool mainThrows = false;
};

// Looks up the module that contains this function's own address rather than the process's
// executable, so the folder is the DLL's wherever it was loaded from. The unchanged-refcount flag
// means there is no handle to release. The path is cut at its last backslash or slash.
std::string ownFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ownFolder), &self);
  char path[4096] = "";
  GetModuleFileNameA(self, path, sizeof(path));
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/"));
}

void record(const std::string& line) {
  // Binary append keeps "\n" untranslated. A failed open drops the line silently.
  std::FILE* file = std::fopen((ownFolder() + "\\stub-jvm-record.txt").c_str(), "ab");
  if (!file) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

// Reads key=value lines. Lines without '=' and unknown keys are skipped, and a trailing CR is
// stripped so CRLF files work. A repeated fail or main_throws key overrides the earlier value,
// while repeated classes keys add to the list.
StubConfig readConfig() {
  StubConfig config;
  std::ifstream in(ownFolder() + "\\stub-jvm.ini");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "classes") {
      std::size_t start = 0;
      // Splits on ';' and drops empty pieces; min clamps npos to the end, and <= lets the last
      // piece count even without a trailing ';'. Example "a/Main;;b/C;" (size 12): end 6 gives
      // "a/Main", end 7 is skipped, end 11 gives "b/C", end 12 is skipped, then start 13 stops.
      while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        if (end > start) config.classes.push_back(value.substr(start, end - start));
        start = end + 1;
      }
    } else if (key == "fail") {
      config.fail = value;
    } else if (key == "main_throws") {
      // Only exactly "1" turns it on.
      config.mainThrows = value == "1";
    }
  }
  return config;
}

// GetEnvironmentVariableA returns 0 both for an unset variable and for an empty one, so the last
// error is cleared first and checked to tell them apart.
void recordEnvironment(const char* name) {
  char value[32768];
  SetLastError(0);
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    record(std::string("env ") + name + " unset");
    return;
  }
  // A value too long for the buffer makes the call return the size it needs (at least
  // sizeof(value)), so such a value is recorded as empty.
  record(std::string("env ") + name + "=" + std::string(value, length < sizeof(value) ? length : 0));
}

// Called before the config is read and before any failure check, so even a "create" failure leaves
// these lines. With no options this writes exactly four lines: create, two env and cwd. extraInfo
// is recorded only as null or non-null, because the pointer differs between runs.
void recordCreate(const JavaVMInitArgs* args) {
  char line[128];
  std::snprintf(line, sizeof(line), "create version=0x%08lx nOptions=%ld ignoreUnrecognized=%d",
                static_cast<unsigned long>(args->version), static_cast<long>(args->nOptions),
                args->ignoreUnrecognized ? 1 : 0);
  record(line);
  for (jint i = 0; i < args->nOptions; ++i) {
    const JavaVMOption& option = args->options[i];
    std::string text = "option[" + std::to_string(i) + "]=" + (option.optionString ? option.optionString : "");
    if (option.extraInfo) text += " extra=<non-null>";
    record(text);
  }
  recordEnvironment("_JAVA_OPTIONS");
  recordEnvironment("JAVA_TOOL_OPTIONS");
  char cwd[4096] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  record(std::string("cwd=") + cwd);
}

// Read by the onFindClass hook to leave out lookups made by the stub's own main. Being
// thread-local, it hides only lookups on the thread that set it.
thread_local bool ownLookup = false;

// The application's static main: records its String array, element by element.
jnihost::MethodBody mainOf(const std::string& className, bool throws) {
  // Captures by value because the callable outlives this call. args[0] is the String array, and a
  // null array is recorded as argc=null. Each element's local reference is deleted after use.
  return [className, throws](JNIEnv* env, jobject, const jvalue* args) {
    auto array = static_cast<jobjectArray>(args[0].l);
    if (!array) {
      record("main " + className + " argc=null");
    } else {
      const jsize count = env->GetArrayLength(array);
      record("main " + className + " argc=" + std::to_string(count));
      for (jsize i = 0; i < count; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        std::string line = "arg[" + std::to_string(i) + "]=";
        if (text) {
          const char* chars = env->GetStringUTFChars(text, nullptr);
          line += chars;
          env->ReleaseStringUTFChars(text, chars);
        } else {
          line += "<null>";
        }
        record(line);
        env->DeleteLocalRef(text);
      }
    }
    if (throws) {
      ownLookup = true; // the stub's own lookup is not the caller's
      jclass exception = env->FindClass("java/lang/RuntimeException");
      ownLookup = false;
      // The exception stays pending after main returns, and the caller sees it through
      // ExceptionCheck or ExceptionOccurred.
      env->ThrowNew(exception, ("main of " + className + " failed").c_str());
    }
    return jnihost::noValue();
  };
}

// One virtual machine per process, as with a real JVM; it lives until the process ends.
jnihost::Host* theHost = nullptr;

} // namespace

extern "C" {

// Null arguments return JNI_EINVAL before anything is recorded. A "create" failure returns before
// a host exists. A "findclass" failure defines no application classes, so their lookups miss.
JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** pvm, void** penv, void* args) {
  if (!pvm || !penv || !args) return JNI_EINVAL;
  recordCreate(static_cast<const JavaVMInitArgs*>(args));
  const StubConfig config = readConfig();
  if (config.fail == "create") return JNI_ERR;
  // theHost is never reset, so a second creation in the same module gets JNI_EEXIST even after
  // DestroyJavaVM.
  if (theHost) return JNI_EEXIST;
  theHost = new jnihost::Host();
  // The fault line is recorded before abort ends the process, so the record still shows it.
  theHost->setFaultHandler([](const std::string& message) {
    record("fault " + message);
    std::fprintf(stderr, "JNI host: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
  });
  if (config.fail != "findclass") {
    for (const std::string& name : config.classes) {
      // The launcher puts the application's classes on the class path.
      if (!theHost->hasClass(name)) theHost->defineSystemClass(name);
      theHost->addStaticMethod(name, "main", "([Ljava/lang/String;)V", mainOf(name, config.mainThrows));
    }
  }
  // Installed after the classes are defined; it records every lookup made while ownLookup is
  // false.
  theHost->onFindClass([](const std::string& name, bool found) {
    if (!ownLookup) record("findclass " + name + (found ? " found" : " missing"));
  });
  theHost->onDestroy([] { record("destroy"); });
  *pvm = theHost->vm();
  *penv = theHost->env();
  return JNI_OK;
}

// Accepts versions 1.2 through 10 inclusive; for example 0x00010004 (1.4) gives JNI_OK. Null args
// reads as version 0, which gives JNI_EVERSION. No default values are filled in.
JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
  const jint version = args ? static_cast<JavaVMInitArgs*>(args)->version : 0;
  return version >= JNI_VERSION_1_2 && version <= JNI_VERSION_10 ? JNI_OK : JNI_EVERSION;
}

// Reports one VM while the host exists and is not destroyed, and zero otherwise. vms[0] is written
// only when there is room for it.
JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize capacity, jsize* count) {
  const bool alive = theHost && !theHost->destroyed();
  if (count) *count = alive ? 1 : 0;
  if (alive && vms && capacity > 0) vms[0] = theHost->vm();
  return JNI_OK;
}

} // extern "C"
