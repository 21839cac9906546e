#pragma once
#include <string>
#include <string_view>

namespace velmora {
// File names are bytes; shown and answered they become UTF-8 with each invalid sequence
// replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
}  // namespace velmora
