// Looking for a compatible Java runtime installed on the machine and copying it into the master
// folder, so that an online install need not download one.
#pragma once

#include <string>

#include "launch/app_launch.h"

// The copied runtime's version: it names the folder of a runtime that came from the machine.
constexpr const char kCopiedJreVersion[] = "00000000000";

// The exit code with which the compatibility class says "this runtime will do".
constexpr int kCompatibleExitCode = 72;

struct JreSearchRequest {
  bool autotest = false;   // look under "Java_KXAutoTest" instead of "Java"
  std::string javaVersion; // the lowest major version accepted; empty accepts any
  std::string masterFolder;
  LaunchRequest compatibilityTest; // everything but the app folder and the candidate's executable
};

struct JreSearchResult {
  std::string version; // kCopiedJreVersion when a runtime was copied, else empty
  std::string jreTemp; // the temporary folder holding the copy
};

// Candidates PROGRAMFILES\Java\jre20 down to jre5: the first with its windowed launcher and
// unpack200, a version of at least javaVersion, and a passing compatibility test is copied.
JreSearchResult JRESearch(const JreSearchRequest& request);
