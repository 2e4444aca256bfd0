// Starting the Java program of an installed folder: inside this process through the invocation
// interface, or as a separate process of the runtime's windowed executable; and the compatibility
// test of a candidate runtime.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bundle/property_block.h"

enum LaunchClass : int {
  kLaunchPrivateRuntime = 0,    // the application on the master folder's own runtime
  kLaunchCompatibilityTest = 1, // the test class on a candidate system runtime
};

struct LaunchRequest {
  std::string masterFolder;
  std::string appFolderName;
  std::string jreName; // class 0: the runtime's name for PickFolder; class 1: the candidate's executable
  const PropertyBlock* properties = nullptr;
  std::vector<std::string> arguments; // the launcher's own command-line words after its path
  std::string staticUpdateUrl;
  std::optional<std::string> dynamicUpdateUrl;
  int launchClass = kLaunchPrivateRuntime;
  std::string launcherPath;
  bool forceSpawn = false;
};

constexpr size_t kLaunchListCapacity = 1000; // JVM options, class path entries, application arguments

// Class 0: returns 0 after the program ran in this process; every other outcome ends the process.
// Class 1: the test process's exit code, or -1 when it could not be started. Other classes: -1.
int launchApplication(const LaunchRequest& request);
