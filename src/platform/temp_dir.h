#pragma once
#include <string>

namespace velmora {
// The user's temp folder ($TMPDIR, else /tmp), without a trailing separator.
std::string user_temp_dir();
}  // namespace velmora
