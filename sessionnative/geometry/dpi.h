// Conversion between the scaled ("logical") coordinates that Windows shows a process that is not
// DPI-aware and the physical pixels of the monitors (Windows 8.1 and later).
#pragma once

#include <cstdint>

// False (the point unchanged) when the system lacks the conversion or refuses it.
bool logicalToPhysical(int32_t& x, int32_t& y);
bool physicalToLogical(int32_t& x, int32_t& y);

// Makes the process DPI-aware where the system knows the notion (Vista and later).
void setProcessDpiAware();
