#pragma once
#include <string>

namespace velmora {
// The system's message for an errno value in the form "No such file or directory (os error 2)".
std::string os_error_text(int errno_value);
// Same, for the current errno.
std::string last_os_error_text();
}  // namespace velmora
