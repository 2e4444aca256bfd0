/*
 * Turns a launch request and the application's launch file into a running program.
 * launchApplication reads the launch file field by field into a LaunchPlan: heap options, class
 * path, launch properties, recorded JVM options and arguments. It writes the properties to a file
 * whose path becomes an application argument, then tries a JNI launch before spawning the
 * executable. A list or buffer that would overflow refuses the launch: the private runtime then
 * ends the process, and other launch classes get -1.
 */
#include "launch/app_launch.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "files/file_fields.h"
#include "files/file_open.h"
#include "files/file_operations.h"
#include "launch/jni_launch.h"
#include "launch/launch_properties.h"
#include "launch/spawner.h"
#include "locations/path_join.h"
#include "locations/versioned_folders.h"
#include "log/launcher_log.h"
#include "runtime/runtime_files.h"
#include "startup/process_exit.h"

namespace {

constexpr int32_t kLaunchFieldCapacity = 1024;
constexpr size_t kClassPathEntryCapacity = 1000;
constexpr size_t kLsoPathCapacity = 10000;
// Used both for reopening the LSO file and for rewriting the properties file; each failed retry
// pauses 500 ms.
constexpr int kFileRetries = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(500);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// Collects what launchApplication learns step by step. jvmOptions, classPath and appArgs keep
// their insertion order, which is the order in which they are passed on.
struct LaunchPlan {
  std::string appDir;
  std::string executable;
  std::optional<std::string> jreFolderName;
  std::optional<std::string> lsoPath;
  std::string mainClass;
  std::optional<std::string> compatibilityClass;
  std::vector<std::string> jvmOptions;
  std::vector<std::string> classPath;
  std::vector<std::string> appArgs;
  PropertyBlock properties;
};

// A launch that would have to cut or overflow one of its lists or buffers is not made at all.
int refuseLaunch(const LaunchRequest& request, const char* reason) {
  logStarred("The launch is refused: %s\n", reason);
  // For the private runtime the process ends here; any other launch class gets -1 back.
  if (request.launchClass == kLaunchPrivateRuntime) endProcess(kExitFatal);
  return -1;
}

bool addBounded(std::vector<std::string>& list, const std::string& text) {
  // kLaunchListCapacity applies to each list separately; a full list is left unchanged and false
  // is returned.
  if (list.size() >= kLaunchListCapacity) return false;
  list.push_back(text);
  return true;
}

bool addStatic(LaunchPlan& plan, const std::string& name, const std::string& value) {
  return appendStaticProperty(plan.properties, name, value);
}

std::string lastPathComponent(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string forwardToBackslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// Step 4 for the private runtime: the executable is a copy of the runtime's windowed launcher under
// the application's own name.
std::string prepareExecutable(const std::string& jreFolder, const std::string& executableName) {
  const std::string source = runtimeLauncherExecutable(jreFolder);
  const std::string executable = joinPaths({jreFolder, "bin", executableName + ".exe"});
  // An existing copy is reused as it is; a failed copy is only logged, and the path is still
  // returned.
  if (!fileExists(executable)) {
    logMessage("[Extractor] Copying FILE %s\n", executable.c_str());
    std::FILE* from = openFile(source, "rb");
    if (!from) {
      logMessage("[Extractor] *************************** Unable to open source file for copy %s\n", source.c_str());
    } else {
      copyFile(executable, from);
    }
  }
  return executable;
}

OpenFile openLsoFile(const std::string& path) {
  OpenFile file(openFile(path, "rb"));
  // Retries only when the file exists but will not open; a missing file returns null at once.
  if (file || !fileExists(path)) return file;
  // The application may be writing it right now.
  for (int retry = 0; retry < kFileRetries && !file; ++retry) {
    logMessage("[Extractor] LSO file does exist. Retrying (%d)...", retry);
    file.reset(openFile(path, "rb"));
    if (!file) std::this_thread::sleep_for(kRetryPause);
  }
  return file;
}

// Step 8: the JVM options the application recorded after its last successful start. A file that
// holds more than a launch can pass is ignored like an unreadable one, so that it cannot stop every
// later launch; the application writes it anew after its next successful start.
void readLsoOptions(LaunchPlan& plan) {
  logMessage("[Extractor] Checking LSO file\n");
  if (!plan.lsoPath) {
    logStarred("Not a private JRE (no need to check for LSO file)\n");
    return;
  }
  logMessage("[Extractor] Reading %s\n", plan.lsoPath->c_str());
  OpenFile file = openLsoFile(*plan.lsoPath);
  if (!file) {
    logStarred("JRE LSO file does not exist\n");
    return;
  }
  logMessage("[Extractor] JRE LSO file exists\n");
  const long count = readFileNumber(file.get());
  logMessage("[Extractor] Found %ld JVM Options\n", count);
  const auto ignore = [&plan]() {
    logStarred("JRE LSO file %s holds more than a launch can pass; ignoring it\n", plan.lsoPath->c_str());
  };
  // Checked against the room left in jvmOptions. With both heap options present, a count of
  // kLaunchListCapacity - 1 is already ignored.
  if (count > static_cast<long>(kLaunchListCapacity - plan.jvmOptions.size())) return ignore();
  // Taken over only once every option has fitted.
  std::vector<std::string> options = plan.jvmOptions;
  PropertyBlock properties = plan.properties;
  if (!appendStaticProperty(properties, "jvm_options_count", std::to_string(count))) return ignore();
  for (long i = 0; i < count; ++i) {
    // A file with fewer options than its count reads the missing ones as empty texts.
    const std::string option = readFileField(file.get(), kLaunchFieldCapacity);
    options.push_back(option);
    const std::string name = "jvm_options_" + std::to_string(i);
    if (option.size() >= 100) {
      logMessage("[Extractor] Launch Prop: %s = %s...\n", name.c_str(), option.substr(0, 99).c_str());
    } else {
      logMessage("[Extractor] Launch Prop: %s = %s\n", name.c_str(), option.c_str());
    }
    // Each option is also recorded as the property jvm_options_<i>, numbered from 0.
    if (!appendStaticProperty(properties, name, option)) return ignore();
  }
  plan.jvmOptions = std::move(options);
  plan.properties = std::move(properties);
}

// Step 9: a fresh name for every try, since a name can only fail by being taken or unwritable.
void writeLaunchProperties(LaunchPlan& plan) {
  logMessage("[Extractor] Writing launch properties file\n");
  std::string path = launchPropertiesPath(plan.appDir);
  logMessage("[Extractor] Writing launch properties to %s (length: %d)\n", path.c_str(),
             static_cast<int>(propertyBlockLength(plan.properties)));
  bool written = writeLaunchPropertiesFile(path, plan.properties);
  for (int retry = 0; retry < kFileRetries && !written; ++retry) {
    path = launchPropertiesPath(plan.appDir);
    logMessage("[Retry] Writing launch properties to %s\n", path.c_str());
    written = writeLaunchPropertiesFile(path, plan.properties);
    if (!written) std::this_thread::sleep_for(kRetryPause);
  }
  if (!written) {
    logStarred("Unable to write Launch Properties file! Cannot run!\n");
    // Ends the run with its own exit code, even for a compatibility test.
    endProcess(kExitPropertiesFileUnwritable);
  }
  // The written file's path is the first application argument, ahead of the launch file's extras
  // and the command-line arguments.
  plan.appArgs.push_back(path);
}

void logLaunch(const LaunchPlan& plan, const std::optional<std::string>& className, int launchClass) {
  logMessage("[Extractor] [Launch] Executable: %s\n", plan.executable.c_str());
  logMessage("[Extractor] [Launch] Class: %s\n", className ? className->c_str() : "(none)");
  const auto logList = [](const char* format, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) logMessage(format, static_cast<int>(i), texts[i].c_str());
  };
  logList("[Extractor] [Launch] JVM Argument %d: %s\n", plan.jvmOptions);
  logList("[Extractor] [Launch] ClassPath %d: %s\n", plan.classPath);
  logList("[Extractor] [Launch] App Argument %d: %s\n", plan.appArgs);
  logMessage("[Extractor] This is a newer extractor... launchclass is %d\n", launchClass);
}

// The program, its JVM options, the class path, the class and the application arguments.
std::optional<std::vector<std::string>> spawnVector(const LaunchPlan& plan,
                                                    const std::optional<std::string>& className) {
  // The executable is always the first text; spawnLaunch takes it as the program and passes the
  // rest as arguments.
  std::vector<std::string> texts{plan.executable};
  texts.insert(texts.end(), plan.jvmOptions.begin(), plan.jvmOptions.end());
  if (!plan.classPath.empty()) {
    std::string joined;
    for (size_t i = 0; i < plan.classPath.size(); ++i) joined += (i ? ";" : "") + plan.classPath[i];
    // The joined path plus its terminating NUL must fit kJniClassPathCapacity; otherwise the whole
    // launch is refused.
    if (joined.size() + 1 > kJniClassPathCapacity) return std::nullopt;
    texts.push_back("-cp");
    texts.push_back(joined);
  }
  // With no class name, the application arguments follow the class path directly.
  if (className) texts.push_back(*className);
  texts.insert(texts.end(), plan.appArgs.begin(), plan.appArgs.end());
  for (size_t i = 0; i < texts.size(); ++i)
    logMessage("[Extractor][Spawn][%d] %s\n", static_cast<int>(i), texts[i].c_str());
  return texts;
}

void logLaunchFailure(long result) {
  logMessage("***************************\n");
  logMessage("[ERROR] Attempt to launch app failed with return code %ld! (app likely did not launch at all)\n", result);
  logMessage("***************************\n");
}

int spawnLaunch(const LaunchRequest& request, const LaunchPlan& plan, const std::optional<std::string>& className) {
  if (request.launchClass == kLaunchPrivateRuntime) {
    logMessage("[Extractor] Attempting spawn launch\n");
    logStartBanner("Spawn launch");
  }
  const auto texts = spawnVector(plan, className);
  // Both limits are checked before the log is closed, so a refusal still reaches the log.
  if (!texts) return refuseLaunch(request, "the class path is longer than a command line can carry");
  if (texts->size() > kSpawnerTextCapacity) return refuseLaunch(request, "there are more texts than a spawn can pass");
  // The application's start ends the run, so the log closes for it; a compatibility test is one
  // step of an install that goes on logging.
  if (request.launchClass == kLaunchPrivateRuntime) closeLogFile();
  Spawner spawner = createSpawner();
  setSpawnerExecutable(spawner, texts->front());
  for (size_t i = 1; i < texts->size(); ++i) appendSpawnerArgument(spawner, (*texts)[i]);

  // runSpawner's result is passed straight to endProcess as the exit code.
  if (request.launchClass == kLaunchPrivateRuntime) {
    const int result = runSpawner(spawner);
    if (result != 0) logLaunchFailure(result);
    endProcess(result);
  }
  // Other launch classes wait at most kRuntimeStepTimeoutMs and return the child's exit code to
  // the caller.
  const int exitCode = runSpawnerAndWaitLimited(spawner, kRuntimeStepTimeoutMs);
  if (exitCode != 0) logLaunchFailure(exitCode);
  return exitCode;
}

} // namespace

// Returns 0 after a successful JNI launch, the spawned program's exit code for a compatibility
// test, and -1 for a refused launch or an unknown launch class. The private runtime's spawn path
// ends the process instead of returning.
int launchApplication(const LaunchRequest& request) {
  logStartBanner("Launching");
  logMessage("[Extractor] Launching '%s' from master folder '%s' of class %d using JRE '%s'\n",
             request.appFolderName.c_str(), request.masterFolder.c_str(), request.launchClass, request.jreName.c_str());
  LaunchPlan plan;
  plan.appDir = joinPath(request.masterFolder, request.appFolderName);
  const std::string launchFilePath = joinPath(plan.appDir, "OmmelLaunch");
  OpenFile launchFile(openFile(launchFilePath, "rb"));
  if (!launchFile) {
    logStarred("Unable to open launch file %s\n", launchFilePath.c_str());
    endProcess(kExitFatal);
  }
  std::FILE* in = launchFile.get();
  // The reads follow the launch file's layout in a fixed order: version, main class, an ignored
  // field, executable name, another ignored field, an ignored number, maximum heap and initial
  // heap. The class path comes next; extra arguments and the version-dependent fields come later.
  const int32_t version = readFileNumber(in);
  plan.mainClass = readFileField(in, kLaunchFieldCapacity);
  readFileField(in, kLaunchFieldCapacity);
  const std::string executableName = readFileField(in, kLaunchFieldCapacity);
  readFileField(in, kLaunchFieldCapacity);
  readFileNumber(in);
  const int32_t maxHeap = readFileNumber(in);
  const int32_t initialHeap = readFileNumber(in);

  // PickFolder is called for every launch class, but only the private runtime requires a result.
  plan.jreFolderName = PickFolder(request.masterFolder, request.jreName);
  if (request.launchClass == kLaunchPrivateRuntime) {
    if (!plan.jreFolderName) {
      logStarred("No private JRE available!\n");
      endProcess(kExitFatal);
    }
    logMessage("[Extractor] Using private JRE %s\n", plan.jreFolderName->c_str());
    plan.executable = prepareExecutable(joinPath(request.masterFolder, *plan.jreFolderName), executableName);
    // The file name uses the last backslash-separated part of the JRE folder name, so "jre\x"
    // gives "JRE-LastSuccessfulOptions-x".
    plan.lsoPath = joinPaths(
        {request.masterFolder, "KXApps", "JRE-LastSuccessfulOptions-" + lastPathComponent(*plan.jreFolderName)});
    // The path plus its terminating NUL must fit kLsoPathCapacity, so 9999 characters is the
    // longest path accepted.
    if (plan.lsoPath->size() + 1 > kLsoPathCapacity) return refuseLaunch(request, "the LSO path is too long");
    logMessage("[Extractor] JRE LSO file is %s\n", plan.lsoPath->c_str());
  } else if (request.launchClass == kLaunchCompatibilityTest) {
    plan.executable = request.jreName;
    logMessage("[Extractor] Checking for existing system JRE %s\n", plan.executable.c_str());
  }

  // A zero or negative size adds no option; a maxHeap of 512 gives "-Xmx512m".
  if (maxHeap > 0) plan.jvmOptions.push_back("-Xmx" + std::to_string(maxHeap) + "m");
  if (initialHeap > 0) plan.jvmOptions.push_back("-Xms" + std::to_string(initialHeap) + "m");

  logMessage("[Extractor] Building classpath\n");
  const int32_t classPathCount = readFileNumber(in);
  for (int32_t i = 0; i < classPathCount; ++i) {
    // Each entry is relative to the application folder and has its forward slashes turned into
    // backslashes, so "lib/a.jar" becomes appDir joined with "lib\a.jar".
    const std::string entry = joinPath(plan.appDir, forwardToBackslashes(readFileField(in, kLaunchFieldCapacity)));
    if (entry.size() + 1 > kClassPathEntryCapacity) return refuseLaunch(request, "a class path entry is too long");
    if (!addBounded(plan.classPath, entry)) return refuseLaunch(request, "the class path has too many entries");
  }

  logMessage("[Extractor] Creating launch properties\n");
  plan.properties = request.properties ? copyForLaunch(*request.properties) : copyForLaunch(makePropertyBlock(2));
  bool recorded = addStatic(plan, "update_url", request.staticUpdateUrl);
  // A static update URL of "D" also records the dynamic URL under the same name when the request
  // has one.
  if (request.staticUpdateUrl == "D" && request.dynamicUpdateUrl) {
    recorded = recorded && appendDynamicProperty(plan.properties, "update_url", *request.dynamicUpdateUrl);
  }
  // The && chain stops at the first property that does not fit, leaving the later ones unadded
  // before the launch is refused.
  recorded = recorded && addStatic(plan, "app_dir", plan.appDir) && addStatic(plan, "jre_name", request.jreName) &&
             addStatic(plan, "launched_from_dynprops", request.launcherPath);
  if (!recorded) return refuseLaunch(request, "the launch properties do not fit their block");

  // LSO options land after the heap options and before the launch file's additional options, and
  // their properties go into the file written next.
  readLsoOptions(plan);
  writeLaunchProperties(plan);

  const long extraCount = readFileNumber(in);
  logMessage("[Extractor] Reading %ld extra args\n", extraCount);
  for (long i = 0; i < extraCount; ++i) {
    if (!addBounded(plan.appArgs, readFileField(in, kLaunchFieldCapacity))) {
      return refuseLaunch(request, "the launch file has too many application arguments");
    }
  }

  // From version 3 on comes the compatibility class; version 4 adds two ignored fields, version 5
  // additional JVM options and version 6 an ignored number. Each read advances the file, so a
  // lower version simply stops reading earlier.
  if (version >= 3) {
    plan.compatibilityClass = readFileField(in, kLaunchFieldCapacity);
    logMessage("[Extractor] Read JRE compatibility class %s\n", plan.compatibilityClass->c_str());
  }
  if (version >= 4) {
    readFileField(in, kLaunchFieldCapacity);
    readFileField(in, kLaunchFieldCapacity);
  }
  if (version >= 5) {
    const int32_t additional = readFileNumber(in);
    const int heapOptions = (maxHeap > 0 ? 1 : 0) + (initialHeap > 0 ? 1 : 0);
    const int optionsSoFar = static_cast<int>(plan.jvmOptions.size());
    // Options recorded after a successful start replace the launch file's own additions.
    const bool addToJvm = heapOptions == optionsSoFar;
    logMessage("[Extractor] jvmArgCount:%d emptyArgs:%d so addToJVM:%d\n", optionsSoFar, heapOptions, addToJvm ? 1 : 0);
    logMessage("[Extractor] Additional JRE option count is %d\n", additional);
    // The options are read even when skipped, which keeps the file position right for the version
    // 6 field.
    for (int32_t i = 0; i < additional; ++i) {
      const std::string option = readFileField(in, kLaunchFieldCapacity);
      if (!addToJvm) {
        logMessage("[Extractor] Skipping option %s\n", option.c_str());
        continue;
      }
      if (!addBounded(plan.jvmOptions, option)) return refuseLaunch(request, "the launch has too many JVM options");
      logMessage("[Extractor] Added option %s\n", option.c_str());
    }
  }
  if (version >= 6) readFileNumber(in);

  // The private runtime launches the main class; a compatibility test launches the compatibility
  // class, which is none before version 3.
  const std::optional<std::string> className = request.launchClass == kLaunchPrivateRuntime
                                                   ? std::optional<std::string>(plan.mainClass)
                                                   : plan.compatibilityClass;

  logMessage("[Extractor] Appending %d command line args\n", static_cast<int>(request.arguments.size()));
  for (const std::string& argument : request.arguments) {
    if (!addBounded(plan.appArgs, argument)) return refuseLaunch(request, "there are too many application arguments");
  }
  logLaunch(plan, className, request.launchClass);
  // The launch file is closed before launching; the spawn path for the private runtime ends the
  // process without returning here.
  launchFile.reset();
  if (request.launchClass != kLaunchPrivateRuntime && request.launchClass != kLaunchCompatibilityTest) return -1;

  if (request.launchClass == kLaunchPrivateRuntime) {
    const std::string jreFolder = joinPath(request.masterFolder, *plan.jreFolderName);
    logMessage("[Extractor] JRE folder is %s\n", jreFolder.c_str());
    // With forceSpawn the JNI attempt is skipped; any nonzero JNI result falls through to the
    // spawn.
    if (!request.forceSpawn) {
      logMessage("[Extractor] Force spawn is %d so attempting to launch via JNI\n", 0);
      logStartBanner("JNI Launch");
      const int result = jniLaunch(jreFolder, plan.mainClass, plan.jvmOptions, plan.classPath, plan.appArgs);
      logMessage("[Extractor] Return code for JNI launch was %d\n", result);
      logEndBanner("JNI Launch");
      if (result == 0) return 0;
      logMessage("[Extractor] JNI launch failed. Attempting legacy spawn instead\n");
    }
  }
  return spawnLaunch(request, plan, className);
}
