// Native builds have no shell library to ask: the call ends where a system without it would.
#include "launch/application_id.h"
#include "log/launcher_log.h"

void setApplicationId(const std::string& identifier) {
  logMessage("[Extractor] Asked to set the Windows APP ID to '%s'\n", identifier.c_str());
  logMessage("[Extractor] Loading shell32\n");
}
