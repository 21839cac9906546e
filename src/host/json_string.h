#pragma once
// A text as a JSON string literal, written straight into an answer being built by hand.
#include <string>
#include <string_view>

namespace velmora {
// Escapes quote, backslash and control characters; everything else is copied as it is.
// Appends at most 2 + 6 * text.size() bytes.
void append_json_string(std::string& out, std::string_view text);
// The same without the quotes around it, for a string written a piece at a time.
void append_json_string_content(std::string& out, std::string_view text);
}  // namespace velmora
