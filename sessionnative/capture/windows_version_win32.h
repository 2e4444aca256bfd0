// The Windows version this process runs on, as the system reports it to it (asked once).
#pragma once

bool windowsAtLeast(unsigned major, unsigned minor);
