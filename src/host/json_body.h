#pragma once
// Checks that a request body is JSON, and not nested too deep, without building its value.
#include <string>
#include <string_view>

namespace velmora {

enum class BodyCheck { json, not_json, too_deep };

// Too deep: a value or a member name inside more than `max_depth` open arrays and objects.
// A syntax error anywhere wins over too deep.
BodyCheck check_json_body(std::string_view text, int max_depth);

// The same verdict through the JSON library's own parser: defines what the fast check gives.
BodyCheck check_json_body_plain(std::string_view text, int max_depth);

// Argument values nest at most this deep.
inline constexpr int kMaxBodyDepth = 256;

// "Command {name} was called with a body that is not valid JSON"
std::string invalid_body_text(std::string_view name);
// "Command {name} was called with a body nested deeper than 256 levels"
std::string too_deep_body_text(std::string_view name);

}  // namespace velmora
