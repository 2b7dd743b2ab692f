/*
 * Reads the current time and breaks it down in local time with each platform's reentrant call.
 */
#include "common/local_time.h"

namespace tvi {

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

}  // namespace tvi
