#pragma once
// Reads a byte-array argument straight from the body's JSON text into bytes with the streaming
// JSON reader, without a JSON tree of its numbers; every other member of the body is read into
// a small value as usual. Whatever the streaming reader cannot take goes to the tree reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.h"
#include "host/result.h"

namespace velmora {

// A body split at one byte-array member: `rest` holds every other member (or the whole body
// when it came as a value, as raw bytes, or is not an object); `member` is the named
// member's value read as a byte array (its bytes or the bare reason), when the body has it.
struct SplitBody {
  CommandArgs rest;
  std::optional<Result<std::vector<uint8_t>>> member;
};

SplitBody split_body_at(const CommandArgs& args, std::string_view key);

// The bytes of the member's value (moved out of `body`), with the same texts as the
// argument reader of a value.
Result<std::vector<uint8_t>> read_byte_array_arg(SplitBody& body, std::string_view command, std::string_view key);

// The bytes of a JSON value given as text (checked to be JSON), or the bare reason:
// not an array, or the first bad element.
Result<std::vector<uint8_t>> read_byte_array_text(const std::string& value_text);

}  // namespace velmora
