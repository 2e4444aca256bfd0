// The Spawner: a small list of texts (the program first, then its arguments) and the creation of the
// process they describe.
#pragma once

#include <string>
#include <vector>

constexpr size_t kSpawnerSlots = 500; // the list ends at the first empty slot, so 499 texts fit

struct Spawner {
  std::vector<std::string> texts;
};

Spawner createSpawner();
void setSpawnerExecutable(Spawner& spawner, const std::string& path);
// A text that finds no free slot is logged and dropped.
void appendSpawnerArgument(Spawner& spawner, const std::string& text);

// Starts the process, waits for it and returns its exit code; -1 when it cannot be started.
int runSpawnerAndWait(const Spawner& spawner);
// Starts the process and leaves it running; 0 when it started, -1 otherwise.
int runSpawner(const Spawner& spawner);
