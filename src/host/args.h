#pragma once
// Reading one named argument of a command, with the exact refusal texts the page sees.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.h"
#include "host/json.h"
#include "host/result.h"

namespace velmora {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

// How a JSON value is named in a refusal: "null", "boolean `true`", "integer `-1`", "floating point `400.5`",
// "string \"74\"", "sequence", "map".
std::string describe_found(const Json& value);
std::string invalid_type_reason(const Json& found, std::string_view wanted);
std::string invalid_value_reason(const Json& found, std::string_view wanted);

// The member named `key`, or the argument failure text (raw-bytes body, not an object, missing key).
Result<const Json*> find_arg(const CommandArgs& args, std::string_view command, std::string_view key);

Result<std::string> read_text_arg(const CommandArgs& args, std::string_view command, std::string_view key);
Result<uint32_t> read_u32_arg(const CommandArgs& args, std::string_view command, std::string_view key);
Result<float> read_f32_arg(const CommandArgs& args, std::string_view command, std::string_view key);
Result<bool> read_bool_arg(const CommandArgs& args, std::string_view command, std::string_view key);
// One element of a byte array, and a whole array; they give the bare reason on failure.
Result<uint8_t> read_byte_element(const Json& element);
Result<std::vector<uint8_t>> read_byte_array(const Json& value);
Result<std::vector<uint8_t>> read_byte_array_arg(const CommandArgs& args, std::string_view command,
                                                 std::string_view key);
// The same for a body whose byte array may have been read straight into bytes: those are
// moved out of `args`.
Result<std::vector<uint8_t>> take_byte_array_arg(CommandArgs& args, std::string_view command, std::string_view key);

// For argument types read by their own subsystem (for example the list of report entries):
// `reader` turns the member into a value or gives a bare reason; the reason is wrapped in the
// dispatcher's argument text.
template <typename T, typename Reader>
Result<T> read_custom_arg(const CommandArgs& args, std::string_view command, std::string_view key,
                          Reader reader) {
  auto member = find_arg(args, command, key);
  if (!member) return member.take_error();
  Result<T> value = reader(**member);
  if (!value) return error(invalid_args_text(command, key, value.error()));
  return value;
}

}  // namespace velmora
