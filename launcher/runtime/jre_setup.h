// Providing the private Java runtime when the master folder has none.
#pragma once

#include <string>

#include "launch/app_launch.h"
#include "stream/ring_buffer.h"

struct JreSetupContext {
  std::string masterFolder;
  std::string jreName;
  std::string tailJreVersion; // empty: the bundle carries no runtime
  std::string guFolder;       // where the version query saves its file
  std::string updateUrl;      // the effective update URL
  std::string cacertsOverride;
  RingBuffer* tailStream = nullptr; // positioned at the runtime's entry
  // For a bundle without a runtime:
  bool skipSystemJre = false;
  bool autotest = false;
  std::string javaVersion;
  bool quiet = false;              // silent or prepare-only: no splash
  LaunchRequest compatibilityTest; // the launch a system runtime's test is made like
};

// The runtime's folder, unpacked from the bundle, copied from the machine or downloaded, and renamed
// into place; ends the process when no runtime can be provided.
std::string setUpJre(const JreSetupContext& context);

// Reads past the bundle's runtime entry without unpacking it, so the entries after it are read in
// step; a runtime entry that cannot be read past ends the run.
void discardJreEntry(const JreSetupContext& context);
