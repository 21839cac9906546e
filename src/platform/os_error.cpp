#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

#include "platform/result.h"

namespace velmora {

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r returns the message pointer (which may not be buffer).
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

Error os_failure(std::string_view what, Error cause) {
  if (!what.empty()) cause.text = std::string(what) + ": " + cause.text;
  return cause;
}

Error os_failure(std::string_view what, int code) { return os_failure(what, Error{os_error_text(code), code}); }

}  // namespace velmora
