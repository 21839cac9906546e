#pragma once
#include <string_view>

namespace velmora::report {
// Removes leading and trailing characters with the Unicode White_Space property from valid
// UTF-8 text. U+FEFF is not white space.
std::string_view trim_white_space(std::string_view text);
}  // namespace velmora::report
