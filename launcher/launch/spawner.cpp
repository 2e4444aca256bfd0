/*
 * Collects a Spawner's texts: setSpawnerExecutable pushes the program and appendSpawnerArgument
 * pushes each argument. An argument past kSpawnerTextCapacity sets overflowed, and
 * spawnerIsComplete then stops every run function from starting a cut command.
 */
#include "launch/spawner.h"

#include "log/launcher_log.h"

Spawner createSpawner() {
  logMessage("[Spawner] Creating spawner\n");
  return Spawner{};
}

void setSpawnerExecutable(Spawner& spawner, const std::string& path) {
  logMessage("[Spawner] Setting spawner exe to %s\n", path.c_str());
  // No capacity check here, and the text is simply pushed, so it becomes argv[0] only when this is
  // called first on a fresh spawner.
  spawner.texts.push_back(path);
}

bool appendSpawnerArgument(Spawner& spawner, const std::string& text) {
  // With 499 texts stored, the 500th is refused, so one slot is always left for the terminating
  // empty one.
  if (spawner.texts.size() >= kSpawnerTextCapacity) {
    logMessage("[Spawner] WARNING: couldn't append argument %s\n", text.c_str());
    spawner.overflowed = true;
    return false;
  }
  spawner.texts.push_back(text);
  logMessage("[Spawner] Appended argument %s\n", text.c_str());
  return true;
}

bool spawnerIsComplete(const Spawner& spawner) {
  if (!spawner.overflowed) return true;
  logMessage("[Spawner] Some arguments found no slot; not starting the process\n");
  return false;
}
