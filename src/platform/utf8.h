#pragma once
// UTF-8 checks, all on one lead-byte table. File names are bytes; shown and answered they
// become UTF-8 with each invalid sequence replaced by U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {
std::string to_valid_utf8(std::string_view bytes);
// The same for text that comes in pieces: appends the piece's valid UTF-8 and gives how many of
// its bytes that took. With `more_follows`, a sequence that the piece's end cuts short (at most
// 3 bytes) is left for the next piece, put before it, to complete or break.
size_t append_valid_utf8(std::string& out, std::string_view bytes, bool more_follows);
bool is_valid_utf8(std::string_view bytes);
// Length of the longest valid UTF-8 prefix.
size_t valid_utf8_prefix(std::string_view bytes);
// Length of the valid sequence starting at bytes[i], or 0 when none starts there.
size_t utf8_sequence_length(std::string_view bytes, size_t i);
}  // namespace velmora
