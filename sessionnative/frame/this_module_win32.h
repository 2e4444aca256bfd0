// The module of this library (or of the program it is linked into).
#pragma once

#include <windows.h>

HMODULE thisModule();
