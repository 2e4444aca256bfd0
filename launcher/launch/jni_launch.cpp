/*
 * Runs a Java main method inside this process. jniLaunch clears inherited option variables and
 * loads the runtime library. runJavaMain turns the JVM arguments and class path into option
 * strings through buildJniOptions, creates the virtual machine, resolves the main class and
 * method, builds a String[] and calls main on the current thread. Every failure before main is
 * called returns 1, so the caller can still start the program as a separate process. Once main has
 * been called, the machine is destroyed and 0 is returned.
 */
#include "launch/jni_launch.h"

#include <algorithm>

#include "launch/jvm_library.h"
#include "log/launcher_log.h"

namespace {

void logList(const char* format, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) logMessage(format, static_cast<int>(i), texts[i].c_str());
}

// A String[] of the arguments; null when the runtime could not make it.
jobjectArray makeArgumentArray(JNIEnv* env, const std::vector<std::string>& appArgs) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(appArgs.size()), stringClass, nullptr);
  env->DeleteLocalRef(stringClass);
  if (!array) return nullptr;
  for (size_t i = 0; i < appArgs.size(); ++i) {
    logMessage("[JNILauncher] Set argument %d to %s\n", static_cast<int>(i), appArgs[i].c_str());
    jstring text = env->NewStringUTF(appArgs[i].c_str());
    env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
    // Each string's local reference is dropped at once, so a long argument list does not fill the
    // local reference table; the array still holds the string.
    env->DeleteLocalRef(text);
  }
  return array;
}

} // namespace

std::optional<std::vector<std::string>> buildJniOptions(const std::vector<std::string>& jvmArgs,
                                                        const std::vector<std::string>& classPath) {
  std::vector<std::string> options;
  if (!classPath.empty()) {
    std::string option = "-Djava.class.path=";
    // Entries are joined with semicolons: a.jar and b.jar give -Djava.class.path=a.jar;b.jar.
    for (size_t i = 0; i < classPath.size(); ++i) option += (i ? ";" : "") + classPath[i];
    // The +1 counts the terminating NUL. With a capacity of 50000, an option of 49,999 characters
    // passes and one of 50,000 fails.
    if (option.size() + 1 > kJniClassPathCapacity) {
      logMessage("[JNILaunch] [ERROR] The class path option is longer than %d bytes\n",
                 static_cast<int>(kJniClassPathCapacity));
      return std::nullopt;
    }
    options.push_back(option);
  }
  options.insert(options.end(), jvmArgs.begin(), jvmArgs.end());
  // The class path option counts toward the limit: 100 JVM arguments plus a class path make 101
  // options, which are rejected.
  if (options.size() > kJniOptionCapacity) {
    logMessage("[JNILaunch] [ERROR] %d options are more than the %d a launch can pass\n",
               static_cast<int>(options.size()), static_cast<int>(kJniOptionCapacity));
    return std::nullopt;
  }
  return options;
}

int runJavaMain(CreateJavaVmFunction create, const std::string& mainClass, const std::vector<std::string>& jvmArgs,
                const std::vector<std::string>& classPath, const std::vector<std::string>& appArgs) {
  const auto optionTexts = buildJniOptions(jvmArgs, classPath);
  if (!optionTexts) return 1;
  std::vector<JavaVMOption> options(optionTexts->size());
  for (size_t i = 0; i < options.size(); ++i) {
    // The pointers refer into optionTexts, which outlives the machine's creation below; the cast
    // only matches JavaVMOption's non-const field.
    options[i].optionString = const_cast<char*>((*optionTexts)[i].c_str());
    options[i].extraInfo = nullptr;
    logMessage("[JNILaunch] JNI Option %d=%s\n", static_cast<int>(i), options[i].optionString);
  }
  JavaVMInitArgs initArgs{};
  initArgs.version = kJniLaunchVersion;
  initArgs.nOptions = static_cast<jint>(options.size());
  initArgs.options = options.empty() ? nullptr : options.data();
  // Options beginning with -X or _ that this runtime does not know are skipped instead of making
  // creation fail.
  initArgs.ignoreUnrecognized = JNI_TRUE;

  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  if (create(&vm, reinterpret_cast<void**>(&env), &initArgs) != 0 || !vm || !env) {
    logMessage("[JNILauncher] Create Java VM Failed!\n");
    return 1;
  }

  std::string className = mainClass;
  // FindClass needs slash-separated names, so pkg.Main becomes pkg/Main; a name already using
  // slashes is unchanged.
  std::replace(className.begin(), className.end(), '.', '/');
  logMessage("[JNILauncher] Searching for clazz %s\n", className.c_str());
  jclass mainType = env->FindClass(className.c_str());
  if (!mainType) {
    logMessage("[JNILauncher] Searching for clazz failed!\n");
    return 1; // the machine stays alive: a second one cannot be created in this process anyway
  }
  logMessage("[JNILauncher] Searching for main method %s\n", className.c_str());
  jmethodID mainMethod = env->GetStaticMethodID(mainType, "main", "([Ljava/lang/String;)V");
  // The array is built only when main exists. makeArgumentArray returns null when String cannot be
  // found or the array cannot be allocated.
  jobjectArray arguments = mainMethod ? makeArgumentArray(env, appArgs) : nullptr;
  if (!mainMethod || !arguments) {
    // Nothing of the program has run yet, so a separate process may still start it.
    logMessage("[JNILauncher] The class %s has no usable static main method\n", className.c_str());
    // A failed lookup leaves a pending exception, for example the NoSuchMethodError from
    // GetStaticMethodID, which is cleared before returning.
    if (env->ExceptionCheck()) env->ExceptionClear();
    return 1;
  }

  logMessage("[JNILauncher] About to execute static void method.\n");
  // The launcher's log file is closed before main, so it is not held open while the program runs.
  closeLogFile();
  env->CallStaticVoidMethod(mainType, mainMethod, arguments);
  logMessage("[JNILauncher] Run complete.\n");
  // An exception that escaped main is printed by the runtime, and the result is still 0 because
  // main was called.
  if (env->ExceptionOccurred()) env->ExceptionDescribe();
  logMessage("[JNILauncher] Destroying runtime.\n");
  // DestroyJavaVM returns only after the program's other non-daemon threads have ended, so this
  // call can last as long as the program.
  vm->DestroyJavaVM();
  logMessage("[JNILauncher] Done!\n");
  return 0;
}

int jniLaunch(const std::string& jreFolder, const std::string& mainClass, const std::vector<std::string>& jvmArgs,
              const std::vector<std::string>& classPath, const std::vector<std::string>& appArgs) {
  // The runtime reads both variables when the machine is created; removing them keeps its options
  // to the ones built here.
  removeEnvironmentVariable("_JAVA_OPTIONS");
  removeEnvironmentVariable("JAVA_TOOL_OPTIONS");
  LibraryHandle library = loadJvmLibrary(jreFolder);
  if (!library) {
    logMessage("[JNILaunch] [ERROR] Unable to load JRE library!\n");
    return 1;
  }
  // The library stays loaded for the rest of the process, whatever happens below.
  const auto create = reinterpret_cast<CreateJavaVmFunction>(librarySymbol(library, "JNI_CreateJavaVM"));
  logMessage("[JNILaunch] ------- JNI Launch call -------\n");
  logList("[JNILaunch] JVM Argument %d = %s\n", jvmArgs);
  logList("[JNILaunch] CP Argument %d = %s\n", classPath);
  logList("[JNILaunch] App Argument %d = %s\n", appArgs);
  // The check comes after the argument lists are logged, so they appear in the log even when the
  // symbol is missing.
  if (!create) {
    logMessage("[JNILaunch] [ERROR] The runtime library has no JNI_CreateJavaVM\n");
    return 1;
  }
  return runJavaMain(create, mainClass, jvmArgs, classPath, appArgs);
}
