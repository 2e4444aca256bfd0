// The Spawner: a small list of texts (the program first, then its arguments) and the creation of the
// process they describe.
#pragma once

#include <string>
#include <vector>

constexpr size_t kSpawnerSlots = 500;                      // the list ends at the first empty slot,
constexpr size_t kSpawnerTextCapacity = kSpawnerSlots - 1; // so this many texts fit

struct Spawner {
  std::vector<std::string> texts;
  bool overflowed = false; // a text found no free slot: the list no longer says what was asked
};

Spawner createSpawner();
void setSpawnerExecutable(Spawner& spawner, const std::string& path);
// A text that finds no free slot is logged and not stored, and the spawner then starts nothing.
bool appendSpawnerArgument(Spawner& spawner, const std::string& text);

// Starts the process, waits for it and returns its exit code; -1 when it cannot be started.
int runSpawnerAndWait(const Spawner& spawner);

// The same with a time limit: a process still running after timeoutMs is ended, logged, and counts
// as failed (-1). For the runtime's own steps, which must not hold the install up for ever.
int runSpawnerAndWaitLimited(const Spawner& spawner, unsigned long timeoutMs);

// The limit of the runtime's compatibility test and class-data regeneration.
constexpr unsigned long kRuntimeStepTimeoutMs = 120000;
// Starts the process and leaves it running; 0 when it started, -1 otherwise.
int runSpawner(const Spawner& spawner);

// False, with a log line, for a spawner that lost a text: it must not start a cut command.
bool spawnerIsComplete(const Spawner& spawner);
