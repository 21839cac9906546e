#include "host/args.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velmora {
namespace {

std::string quoted_with_escapes(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string shortest_double(double x) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  if (ec != std::errc()) return "NaN";
  return std::string(buffer, end);
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string describe_found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + shortest_double(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted_with_escapes(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string invalid_type_reason(const Json& found, std::string_view wanted) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string invalid_value_reason(const Json& found, std::string_view wanted) {
  return "invalid value: " + describe_found(found) + ", expected " + std::string(wanted);
}

Result<const Json*> find_arg(const CommandArgs& args, std::string_view command, std::string_view key) {
  if (args.is_raw_bytes) {
    std::string reason = "command ";
    reason.append(command).append(" expected a value for key ").append(key).append(
        " but the IPC call used a bytes payload");
    return error(invalid_args_text(command, key, reason));
  }
  if (args.value.is_object()) {
    auto it = args.value.find(std::string(key));
    if (it != args.value.end()) return &*it;
  }
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return error(invalid_args_text(command, key, reason));
}

namespace {

// Integer value of a JSON integer, or nothing for any other kind.
struct IntegerView {
  bool is_integer = false;
  bool negative = false;
  uint64_t magnitude = 0;
};

IntegerView integer_view(const Json& v) {
  if (v.is_number_unsigned()) return {true, false, v.get<uint64_t>()};
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    if (n < 0) return {true, true, 0};
    return {true, false, static_cast<uint64_t>(n)};
  }
  return {};
}

Result<uint64_t> unsigned_in_range(const Json& v, uint64_t max, std::string_view wanted) {
  const IntegerView view = integer_view(v);
  if (!view.is_integer) return error(invalid_type_reason(v, wanted));
  if (view.negative || view.magnitude > max) return error(invalid_value_reason(v, wanted));
  return view.magnitude;
}

// The nearest single-precision value, an infinity beyond the range. A plain conversion of an
// out-of-range double is undefined behaviour, so the rounding at the top is done here: from
// the midpoint between the largest float and 2^128 on (ties go to the even infinity).
float nearest_float(double d) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  constexpr double kOverflow = 0x1.ffffffp127;
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (d > kLargest) return std::numeric_limits<float>::max();
  if (d < -kLargest) return -std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

}  // namespace

Result<std::string> read_text_arg(const CommandArgs& args, std::string_view command, std::string_view key) {
  return read_custom_arg<std::string>(args, command, key, [](const Json& v) -> Result<std::string> {
    if (!v.is_string()) return error(invalid_type_reason(v, "a string"));
    return v.get<std::string>();
  });
}

Result<uint32_t> read_u32_arg(const CommandArgs& args, std::string_view command, std::string_view key) {
  return read_custom_arg<uint32_t>(args, command, key, [](const Json& v) -> Result<uint32_t> {
    auto n = unsigned_in_range(v, std::numeric_limits<uint32_t>::max(), "u32");
    if (!n) return n.take_error();
    return static_cast<uint32_t>(*n);
  });
}

Result<float> read_f32_arg(const CommandArgs& args, std::string_view command, std::string_view key) {
  return read_custom_arg<float>(args, command, key, [](const Json& v) -> Result<float> {
    if (!v.is_number()) return error(invalid_type_reason(v, "f32"));
    return nearest_float(v.get<double>());
  });
}

Result<bool> read_bool_arg(const CommandArgs& args, std::string_view command, std::string_view key) {
  return read_custom_arg<bool>(args, command, key, [](const Json& v) -> Result<bool> {
    if (!v.is_boolean()) return error(invalid_type_reason(v, "a boolean"));
    return v.get<bool>();
  });
}

Result<uint8_t> read_byte_element(const Json& element) {
  auto b = unsigned_in_range(element, 255, "u8");
  if (!b) return b.take_error();
  return static_cast<uint8_t>(*b);
}

Result<std::vector<uint8_t>> read_byte_array(const Json& value) {
  if (!value.is_array()) return error(invalid_type_reason(value, "a sequence"));
  std::vector<uint8_t> bytes;
  bytes.reserve(value.size());
  for (const Json& element : value) {
    auto b = read_byte_element(element);
    if (!b) return b.take_error();
    bytes.push_back(*b);
  }
  return bytes;
}

Result<std::vector<uint8_t>> read_byte_array_arg(const CommandArgs& args, std::string_view command,
                                                 std::string_view key) {
  return read_custom_arg<std::vector<uint8_t>>(args, command, key, read_byte_array);
}

Result<std::vector<uint8_t>> take_byte_array_arg(CommandArgs& args, std::string_view command, std::string_view key) {
  if (!args.byte_array || args.byte_array->key != key) return read_byte_array_arg(args, command, key);
  Result<std::vector<uint8_t>>& bytes = args.byte_array->bytes;
  if (!bytes) return error(invalid_args_text(command, key, bytes.error()));
  return std::move(*bytes);
}

}  // namespace velmora
