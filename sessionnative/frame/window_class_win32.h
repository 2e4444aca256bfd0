// Window classes of the library. A class registered by an earlier load of the library may still
// exist with a window procedure that is gone; it is replaced rather than reused.
#pragma once

#include <windows.h>

// Registers the class, or replaces one of that name whose window procedure is not the requested
// one; false when it cannot be registered.
bool ensureWindowClass(const WNDCLASSEXA& windowClass);
