#pragma once
// JSON text of a value that may hold bytes that are not UTF-8 (replaced, never thrown on).
#include <string>

#include "host/json.h"

namespace velmora::shell {

inline std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::shell
