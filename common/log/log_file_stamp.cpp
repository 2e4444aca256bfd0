#include "log/log_file_stamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

bool localTimeOf(std::time_t seconds, std::tm& out) {
#if defined(_WIN32)
  return localtime_s(&out, &seconds) == 0;
#else
  return localtime_r(&seconds, &out) != nullptr;
#endif
}

} // namespace

std::string logFileStamp(int64_t epochSeconds, int milliseconds) {
  std::tm local{};
  char stamp[1024] = "";
  if (localTimeOf(static_cast<std::time_t>(epochSeconds), local))
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  char withMilliseconds[1100];
  std::snprintf(withMilliseconds, sizeof withMilliseconds, "%s-%03d", stamp, milliseconds);
  return withMilliseconds;
}

std::string logFileStampNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return logFileStamp(milliseconds / 1000, static_cast<int>(milliseconds % 1000));
}
