/*
 * A path whose attributes cannot be read, such as a missing one, answers false.
 */
#include <windows.h>

#include "frame/folder_query.h"

bool isFolder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
