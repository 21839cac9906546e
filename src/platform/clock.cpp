#include "platform/clock.h"

#include <ctime>

namespace velmora {

uint64_t unix_time_nanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec < 0) return 0;  // a clock before 1970 counts as 1970
  const uint64_t nanos = static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
  return nanos - nanos % 100;
}

uint64_t unix_time_seconds() { return unix_time_nanos() / 1000000000ULL; }

}  // namespace velmora
