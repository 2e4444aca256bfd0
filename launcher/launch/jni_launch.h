// Running the Java program inside the launcher's own process through the invocation interface.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

constexpr jint kJniLaunchVersion = JNI_VERSION_1_4;
constexpr size_t kJniOptionCapacity = 100;
constexpr size_t kJniClassPathCapacity = 50000; // "-Djava.class.path=" and the entries, NUL included

// The option texts handed to the virtual machine: the class path option when there is a class path,
// then the JVM arguments. None (with a log line) when they exceed the option array or the class path
// buffer; the launch then falls back to a separate process.
std::optional<std::vector<std::string>> buildJniOptions(const std::vector<std::string>& jvmArgs,
                                                        const std::vector<std::string>& classPath);

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM** vm, void** env, void* initArgs);

// Creates the virtual machine with create, finds mainClass ("." or "/" separated) and runs its static
// main with appArgs on this thread, then destroys the machine. 0 when main was called, 1 when the
// machine was not created or the class not found. Closes the launcher log before main runs.
int runJavaMain(CreateJavaVmFunction create, const std::string& mainClass, const std::vector<std::string>& jvmArgs,
                const std::vector<std::string>& classPath, const std::vector<std::string>& appArgs);

// The whole launch: clears the inherited Java option variables, loads the runtime from jreFolder and
// runs the program. 0 when it ran, 1 when it did not start.
int jniLaunch(const std::string& jreFolder, const std::string& mainClass, const std::vector<std::string>& jvmArgs,
              const std::vector<std::string>& classPath, const std::vector<std::string>& appArgs);
