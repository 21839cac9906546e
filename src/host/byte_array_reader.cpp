#include "host/byte_array_reader.h"

#include <string>

#include "host/args.h"
#include "host/small_integer.h"

namespace velmora {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skip_space(const char* p, const char* end) {
  while (p < end && is_space(*p)) ++p;
  return p;
}

// End of the JSON value starting at `p`; the text is known to be JSON.
const char* value_end(const char* p, const char* end) {
  if (p >= end) return end;
  if (*p == '"') {
    for (++p; p < end; ++p) {
      if (*p == '\\') ++p;
      else if (*p == '"') return p + 1;
    }
    return end;
  }
  if (*p == '[' || *p == '{') {
    int depth = 0;
    for (; p < end; ++p) {
      const char c = *p;
      if (c == '"') {
        p = value_end(p, end) - 1;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) return p + 1;
      }
    }
    return end;
  }
  while (p < end && !is_space(*p) && *p != ',' && *p != ']' && *p != '}') ++p;
  return p;
}

std::string_view span(const char* from, const char* to) {
  return std::string_view(from, static_cast<size_t>(to - from));
}

struct ArrayRead {
  Result<std::vector<uint8_t>> bytes;
  const char* end;  // just after the array; only when the bytes were read
};

// The array starting at `p` ("["), read up to its "]" or up to its first bad element.
ArrayRead read_array_at(const char* p, const char* end) {
  std::vector<uint8_t> bytes;
  // The shortest element with its comma takes two characters, so this is the most it can
  // hold; pages never written to cost no memory.
  bytes.reserve(static_cast<size_t>(end - p) / 2);
  p = skip_space(p + 1, end);
  if (p < end && *p == ']') return {std::move(bytes), p + 1};
  while (p < end) {
    // The common form: one to three digits, no sign, fraction or exponent, then a comma.
    if (end - p >= 4) {
      const SmallInteger n = small_integer_before_comma(p);
      if (n.length != 0 && n.value <= 255) {
        bytes.push_back(static_cast<uint8_t>(n.value));
        p += n.length + 1;
        continue;
      }
    }
    // Anything else is read as a JSON value and judged as the tree reader judges it.
    const char* element_end = value_end(p, end);
    auto b = read_byte_element(Json::parse(span(p, element_end)));
    if (!b) return {b.take_error(), nullptr};
    bytes.push_back(*b);
    p = skip_space(element_end, end);
    if (p >= end || *p == ']') break;
    p = skip_space(p + 1, end);  // the comma
  }
  return {std::move(bytes), p < end ? p + 1 : end};
}

// A member's value read as a byte array, and where the value ends.
std::pair<Result<std::vector<uint8_t>>, const char*> read_byte_array_member(const char* p, const char* end) {
  const char* value_stop = nullptr;
  if (p < end && *p == '[') {
    ArrayRead read = read_array_at(p, end);
    if (read.bytes) return {std::move(read.bytes), read.end};
    value_stop = value_end(p, end);  // only after a bad element
    return {std::move(read.bytes), value_stop};
  }
  value_stop = value_end(p, end);
  return {read_byte_array(Json::parse(span(p, value_stop))), value_stop};
}

}  // namespace

SplitBody split_body_at(const CommandArgs& args, std::string_view key) {
  SplitBody body;
  if (args.json_text.empty()) {
    body.rest = args;
    return body;
  }
  const char* p = args.json_text.data();
  const char* const end = p + args.json_text.size();
  p = skip_space(p, end);
  if (p >= end || *p != '{') {
    body.rest.value = Json::parse(args.json_text);
    return body;
  }
  body.rest.value = Json::object();
  p = skip_space(p + 1, end);
  while (p < end && *p == '"') {
    const char* key_end = value_end(p, end);
    const std::string name = Json::parse(span(p, key_end)).get<std::string>();
    p = skip_space(key_end, end);
    p = skip_space(p + 1, end);  // the colon
    const char* member_end;
    // A repeated name keeps its last value, as when the body is read into a value.
    if (name == key) {
      auto [bytes, stop] = read_byte_array_member(p, end);
      body.member = std::move(bytes);
      member_end = stop;
    } else {
      member_end = value_end(p, end);
      body.rest.value[name] = Json::parse(span(p, member_end));
    }
    p = skip_space(member_end, end);
    if (p < end && *p == ',') p = skip_space(p + 1, end);
  }
  return body;
}

Result<std::vector<uint8_t>> read_byte_array_arg(SplitBody& body, std::string_view command, std::string_view key) {
  if (!body.member) return read_byte_array_arg(body.rest, command, key);
  if (!*body.member) return error(invalid_args_text(command, key, body.member->error()));
  return std::move(**body.member);
}

Result<std::vector<uint8_t>> read_byte_array_text(std::string_view value_text) {
  return read_byte_array_member(value_text.data(), value_text.data() + value_text.size()).first;
}

}  // namespace velmora
