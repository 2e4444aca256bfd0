/*
 * Reads the runtime name override from master\KXApps\JreNameOverride through readFileField with a
 * capacity of 500. The file's text is returned only when it is not empty, not "-", and accepted by
 * isSafeFolderName; otherwise the given jreName comes back unchanged.
 */
#include "runtime/jre_name_override.h"

#include "archive/entry_name.h"
#include "bundle/folder_name.h"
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
  // The file is closed before any check, so every later return leaves it closed.
  std::fclose(file);
  if (text == "-") {
    logMessage("[JREOverride] Ignoring JRE name -, keeping %s\n", jreName.c_str());
    return jreName;
  }
  if (text.empty()) {
    logMessage("[JREOverride] Ignoring empty JRE name, keeping %s\n", jreName.c_str());
    return jreName;
  }
  // The application writes this file; a name that cannot name a folder would leave every later run
  // without its runtime, so it is not taken.
  if (!isSafeFolderName(text)) {
    // The rejected text is logged through printableText rather than as it stands.
    logStarred("[JREOverride] Ignoring a JRE name that cannot name a folder (\"%s\"), keeping %s\n",
               printableText(text).c_str(), jreName.c_str());
    return jreName;
  }
  logMessage("[JREOverride] JRE name overriden to %s\n", text.c_str());
  return text;
}
