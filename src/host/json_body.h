#pragma once
// Reads a request body in one pass of a streaming JSON parser: checks that it is JSON nested
// no deeper than allowed, and builds its argument value; a large byte array goes straight into
// bytes, without a JSON tree of its numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.h"
#include "host/result.h"

namespace velmora {

enum class BodyCheck { json, not_json, too_deep };

// How a body's value is built.
struct BodyReading {
  // A member of the body object whose value, when it is an array, is read into bytes
  // (CommandArgs::byte_array) instead of into the value. Empty: none.
  std::string_view byte_array_key;
  // Objects inside the argument values keep every member as written, a repeated name
  // included, so that a reader which refuses repeats (an `Entry`) sees them. The argument
  // object itself, and every object when this is off, keeps the last value of a repeated name.
  bool keep_repeats = false;
};

struct ReadBody {
  BodyCheck check = BodyCheck::not_json;
  CommandArgs args;  // only when the check gave json
};

// Too deep: a value or a member name inside more than `max_depth` open arrays and objects.
// A syntax error anywhere wins over too deep. Gives what the tree library's parser gives
// (check_json_body_plain, Json::parse), except that a NUL byte is never JSON.
ReadBody read_json_body(std::string_view text, int max_depth, const BodyReading& how = {});

// Argument values nest at most this deep.
inline constexpr int kMaxBodyDepth = 256;

// The program's own commands: write_bytes' `bytes` read into bytes (no other command has a
// byte array; a member a command does not read is ignored), repeats kept for the entries.
inline constexpr std::string_view kByteArrayKey = "bytes";
ReadBody read_command_body(std::string_view text);

// The verdict of the tree library's own parser, with its depth callback: defines what the
// reader must give.
BodyCheck check_json_body_plain(std::string_view text, int max_depth);

// The bytes of a JSON text that is a byte array, or the bare reason: not an array, or its
// first bad element. Not JSON: not_json's reason is the body text's.
Result<std::vector<uint8_t>> read_byte_array_text(std::string_view text);

// "Command {name} was called with a body that is not valid JSON"
std::string invalid_body_text(std::string_view name);
// "Command {name} was called with a body nested deeper than 256 levels"
std::string too_deep_body_text(std::string_view name);

}  // namespace velmora
