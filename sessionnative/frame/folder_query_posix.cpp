/*
 * A path that stat cannot read, missing or not, answers false; a symbolic link counts by its
 * target.
 */
#include <sys/stat.h>

#include "frame/folder_query.h"

bool isFolder(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
