#include "report/log_text.h"

#include <cstdint>
#include <cstdio>

namespace velmora::report {

std::string log_text(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const auto b = static_cast<uint8_t>(path[i]);
    uint32_t escaped = 0xFFFFFFFF;
    size_t length = 1;
    if (b < 0x20 || b == 0x7F) {
      escaped = b;
    } else if (b == 0xC2 && i + 1 < path.size() && static_cast<uint8_t>(path[i + 1]) >= 0x80 &&
               static_cast<uint8_t>(path[i + 1]) <= 0x9F) {
      escaped = static_cast<uint8_t>(path[i + 1]);  // C1 controls, NEL among them
      length = 2;
    } else if (b == 0xE2 && i + 2 < path.size() && static_cast<uint8_t>(path[i + 1]) == 0x80 &&
               (static_cast<uint8_t>(path[i + 2]) == 0xA8 || static_cast<uint8_t>(path[i + 2]) == 0xA9)) {
      escaped = 0x2000 + (static_cast<uint8_t>(path[i + 2]) - 0x80);  // U+2028, U+2029
      length = 3;
    }
    if (escaped == 0xFFFFFFFF) {
      out.push_back(path[i]);
      continue;
    }
    switch (escaped) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", escaped);
        out += buffer;
      }
    }
    i += length - 1;
  }
  return out;
}

}  // namespace velmora::report
