#include "launch/spawner.h"

#include "log/launcher_log.h"

Spawner createSpawner() {
  logMessage("[Spawner] Creating spawner\n");
  return Spawner{};
}

void setSpawnerExecutable(Spawner& spawner, const std::string& path) {
  logMessage("[Spawner] Setting spawner exe to %s\n", path.c_str());
  spawner.texts.push_back(path);
}

void appendSpawnerArgument(Spawner& spawner, const std::string& text) {
  if (spawner.texts.size() + 1 >= kSpawnerSlots) {
    logMessage("[Spawner] WARNING: couldn't append argument %s\n", text.c_str());
    return;
  }
  spawner.texts.push_back(text);
  logMessage("[Spawner] Appended argument %s\n", text.c_str());
}
