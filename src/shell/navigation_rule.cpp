#include "shell/navigation_rule.h"

namespace velmora::shell {

bool navigation_stays_in_window(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  // Not "velmora://localhost.example/" nor "velmora://localhost:8080/".
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace velmora::shell
