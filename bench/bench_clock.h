// Wall-clock timing shared by the benchmarks.
#pragma once

#include <chrono>

using BenchClock = std::chrono::steady_clock;

inline double secondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}
