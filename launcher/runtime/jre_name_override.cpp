#include "runtime/jre_name_override.h"

#include "files/file_fields.h"
#include "files/file_open.h"
#include "locations/path_join.h"
#include "log/launcher_log.h"

namespace {
constexpr int32_t kOverrideCapacity = 500;
}

std::string applyJreNameOverride(const std::string& masterFolder, const std::string& jreName) {
  std::FILE* file = openFile(joinPaths({masterFolder, "KXApps", "JreNameOverride"}), "r");
  if (!file) {
    logMessage("[JREOverride] No JRE name override, will continue to use %s\n", jreName.c_str());
    return jreName;
  }
  logMessage("[JREOverride] Processing JRE Override file (JreNameOverride)\n");
  const std::string text = readFileField(file, kOverrideCapacity);
  std::fclose(file);
  if (text == "-") {
    logMessage("[JREOverride] Ignoring JRE name -, keeping %s\n", jreName.c_str());
    return jreName;
  }
  if (text.empty()) {
    logMessage("[JREOverride] Ignoring empty JRE name, keeping %s\n", jreName.c_str());
    return jreName;
  }
  logMessage("[JREOverride] JRE name overriden to %s\n", text.c_str());
  return text;
}
