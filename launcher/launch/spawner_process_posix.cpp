// Native builds (tests and tools): the same contract with posix_spawn.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "launch/spawner.h"
#include "log/launcher_log.h"

// environ is passed unchanged, so the child gets the launcher's whole environment.
extern char** environ;

namespace {

// argv points into the spawner's own strings and ends with a null pointer. texts[0] is both the
// program, which posix_spawnp looks up on PATH when it has no slash, and argv[0]. An empty list
// starts nothing.
bool spawn(const Spawner& spawner, pid_t* pid) {
  if (spawner.texts.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& text : spawner.texts) argv.push_back(const_cast<char*>(text.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp returns the error number instead of setting errno, so that number is what gets
  // logged.
  const int error = posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    logMessage("CreateProcess failed (%d).\n", error);
    return false;
  }
  return true;
}

} // namespace

int runSpawnerAndWait(const Spawner& spawner) {
  logMessage("[Spawner] Constructing command line...\n");
  pid_t pid = 0;
  // Completeness is checked before spawning, so a spawner that lost an argument never starts.
  if (!spawnerIsComplete(spawner) || !spawn(spawner, &pid)) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and yields -1, the same value as a failed start.
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  logMessage("[Spawner] runSpawnerAndWait returned %d\n", exitCode);
  return exitCode;
}

int runSpawnerAndWaitLimited(const Spawner& spawner, unsigned long timeoutMs) {
  logMessage("[Spawner] Constructing command line...\n");
  pid_t pid = 0;
  if (!spawnerIsComplete(spawner) || !spawn(spawner, &pid)) return -1;
  int status = 0;
  // Polls every 10 ms. waited counts sleeps, not real time, so the limit is approximate, and a
  // timeoutMs of 0 allows exactly one check before the kill.
  for (unsigned long waited = 0;; waited += 10) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0) return -1;
    if (waited >= timeoutMs) {
      logMessage("[Spawner] The process did not end within %lu ms; ending it\n", timeoutMs);
      kill(pid, SIGKILL);
      // The blocking wait after SIGKILL reaps the killed child.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  logMessage("[Spawner] runSpawnerAndWait returned %d\n", exitCode);
  return exitCode;
}

int runSpawner(const Spawner& spawner) {
  logMessage("[Spawner] Constructing command...\n");
  pid_t pid = 0;
  // The pid is dropped here: nothing waits for this child.
  if (!spawnerIsComplete(spawner) || !spawn(spawner, &pid)) return -1;
  logMessage("[Spawner] Create process seems to have worked\n");
  return 0;
}
