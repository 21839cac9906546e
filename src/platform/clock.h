#pragma once
#include <cstdint>

namespace velmora {
// Unix time in nanoseconds at 100 ns precision (rounded down to a multiple of 100).
uint64_t unix_time_nanos();
// Unix time in whole seconds.
uint64_t unix_time_seconds();
}  // namespace velmora
