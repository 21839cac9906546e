#pragma once
// A path as the move log shows it: one log line per entry whatever the path holds.
#include <string>
#include <string_view>

namespace velmora::report {

// Control characters (C0, DEL, C1) and the Unicode line and paragraph separators become
// visible escapes ("\n", "\r", "\t", "\u{1b}", ...); everything else stays as it is.
std::string log_text(std::string_view path);

}  // namespace velmora::report
