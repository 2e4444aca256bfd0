// Whether a path names an existing folder (a file of that name does not count).
#pragma once

bool isFolder(const char* path);
