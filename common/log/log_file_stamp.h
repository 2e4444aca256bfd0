// The time stamp in the names of both libraries' log files.
#pragma once

#include <cstdint>
#include <string>

// Local time as "%Y-%m-%d-%H-%M-%S", a hyphen and the milliseconds as three digits.
std::string logFileStamp(int64_t epochSeconds, int milliseconds);

// The stamp of this moment.
std::string logFileStampNow();
