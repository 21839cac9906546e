#pragma once
// Checks that a request body is JSON, and not nested too deep, without building its value.
#include <string>
#include <string_view>

namespace velmora {

enum class BodyCheck { json, not_json, too_deep };

// Too deep: a value or a member name inside more than `max_depth` open arrays and objects.
// A syntax error anywhere wins over too deep. The streaming reader takes what it can; the
// tree library's parser judges the rest (deep or odd bodies), so both always agree.
BodyCheck check_json_body(const std::string& text, int max_depth);

// The verdict of the tree library's own parser alone: defines what the check gives.
BodyCheck check_json_body_plain(std::string_view text, int max_depth);

// A copy of a body's text with room past its end, so that the JSON readers read it in place
// (without the room they copy it once first); for whoever receives bodies.
std::string with_reading_room(std::string_view text);

// Argument values nest at most this deep.
inline constexpr int kMaxBodyDepth = 256;

// "Command {name} was called with a body that is not valid JSON"
std::string invalid_body_text(std::string_view name);
// "Command {name} was called with a body nested deeper than 256 levels"
std::string too_deep_body_text(std::string_view name);

}  // namespace velmora
