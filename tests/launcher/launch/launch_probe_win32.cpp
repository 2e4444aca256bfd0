// Runs one launch the way the start-up sequence does, so a test can watch it from outside: a launch
// ends the process in most of its outcomes.
//   launch_probe <master> <app folder> <jre name> <launch class> <force spawn 0|1> [launcher arguments...]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bundle/property_block.h"
#include "launch/app_launch.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: launch_probe master app jre class forcespawn [arguments...]\n");
    return 2;
  }
  PropertyBlock properties = makePropertyBlock(1000);
  appendDynamicProperty(properties, "probe", "yes");

  char self[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  LaunchRequest request;
  request.masterFolder = argv[1];
  request.appFolderName = argv[2];
  request.jreName = argv[3];
  request.launchClass = std::atoi(argv[4]);
  request.forceSpawn = std::atoi(argv[5]) != 0;
  request.properties = &properties;
  request.staticUpdateUrl = "D";
  request.dynamicUpdateUrl = "https://updates.example.test/";
  request.launcherPath = self;
  for (int i = 6; i < argc; ++i) request.arguments.push_back(argv[i]);
  const int result = launchApplication(request);
  std::printf("launch_probe: launch returned %d\n", result);
  return result;
}
