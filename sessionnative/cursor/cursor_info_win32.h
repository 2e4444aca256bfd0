// Where the cursor capture reads the current cursor: GetCursorInfo, unless a test put a stand-in in
// its place (one that fails, or one that insists on the record size as Windows does).
#pragma once

#include <windows.h>

using CursorInfoReader = BOOL(WINAPI*)(PCURSORINFO info);

// Makes `reader` the one the capture and the change check use and returns the one it replaces;
// null puts GetCursorInfo back.
CursorInfoReader setCursorInfoReader(CursorInfoReader reader);
