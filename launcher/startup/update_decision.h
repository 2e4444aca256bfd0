// Whether a run can start what is installed or must first unpack its bundle: the inventory of the
// master folder, the health checks that move broken installs aside, and the decision.
#pragma once

#include <optional>
#include <string>

struct DecisionInputs {
  std::string masterFolder;
  std::string jreName;
  std::string appName;    // tail app_name
  std::string appVersion; // tail wrapper_app_version
  std::string guVersion;  // tail wrapper_gu_version; empty: the bundle is just a launcher
};

struct Inventory {
  std::optional<std::string> latestGu; // bare folder names in the master folder
  std::optional<std::string> latestJre;
  // A GU judged broken and moved aside; it is still in place when the move fell back to a copy.
  std::optional<std::string> brokenGu;
};

// Logs what the bundle carries, picks the newest installs and, when the bundle could replace them,
// moves a broken one to the master folder's "Damaged" folder.
Inventory takeInventory(const DecisionInputs& inputs);

enum class Decision { Run, Extract, JustALauncher };

// The decision table on folder names alone, with its log lines. JustALauncher: extraction is needed
// but the bundle carries nothing to extract (the caller ends the run).
Decision decideUpdate(const DecisionInputs& inputs, const Inventory& inventory);
