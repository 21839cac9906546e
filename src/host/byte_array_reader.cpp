#include "host/byte_array_reader.h"

#include <string>

#include "host/args.h"
#include "host/byte_token.h"
#include "host/readable_json.h"

namespace velmora {
namespace {

namespace od = simdjson::ondemand;

// What the streaming reader made of a value; nothing when it could not take the text (for
// example an integer beyond 64 bits where it wanted a number), so the tree reader answers.
template <typename T>
using Streamed = std::optional<T>;

// A value's own JSON text, which the tree reader then reads.
Streamed<Json> tree_of(od::value value) {
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
  std::string_view text;
  if (type == od::json_type::array) {
    od::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS || array.raw_json().get(text) != simdjson::SUCCESS)
      return std::nullopt;
  } else if (type == od::json_type::object) {
    od::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS || object.raw_json().get(text) != simdjson::SUCCESS)
      return std::nullopt;
  } else {
    text = value.raw_json_token();
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Any other element, judged as the tree reader judges it.
Streamed<Result<uint8_t>> other_element(od::value element) {
  uint64_t number;
  if (element.get_uint64().get(number) == simdjson::SUCCESS) return read_byte_element(Json(number));
  od::json_type type;
  if (element.type().get(type) != simdjson::SUCCESS) return std::nullopt;
  // A container is refused for its kind alone; its content does not matter.
  if (type == od::json_type::array) return read_byte_element(Json::array());
  if (type == od::json_type::object) return read_byte_element(Json::object());
  Streamed<Json> value = tree_of(element);
  if (!value) return std::nullopt;
  return read_byte_element(*value);
}

// The array's bytes, or the reason of its first bad element.
Streamed<Result<std::vector<uint8_t>>> read_array(od::array array, size_t text_size) {
  std::vector<uint8_t> bytes;
  // The shortest element with its comma takes two characters, so this is the most the text
  // can hold; pages never written to cost no memory.
  bytes.reserve(text_size / 2);
  for (auto element : array) {
    od::value item;
    if (element.get(item) != simdjson::SUCCESS) return std::nullopt;
    if (const PlainDigits digits = plain_digits(item.raw_json_token()); digits.plain && digits.value <= 255) {
      bytes.push_back(static_cast<uint8_t>(digits.value));
      continue;
    }
    Streamed<Result<uint8_t>> byte = other_element(item);
    if (!byte) return std::nullopt;
    if (!*byte) return Result<std::vector<uint8_t>>(byte->take_error());
    bytes.push_back(**byte);
  }
  return Result<std::vector<uint8_t>>(std::move(bytes));
}

// A member's value read as a byte array.
Streamed<Result<std::vector<uint8_t>>> read_member(od::value value, size_t text_size) {
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
  if (type != od::json_type::array) {
    Streamed<Json> tree = tree_of(value);
    if (!tree) return std::nullopt;
    return read_byte_array(*tree);
  }
  od::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
  return read_array(array, text_size);
}

// The text's document when its value is of the wanted kind.
od::document* document_of_kind(ReadableJson& readable, od::json_type wanted) {
  od::document* doc = readable.document();
  od::json_type type;
  if (doc == nullptr || doc->type().get(type) != simdjson::SUCCESS || type != wanted) return nullptr;
  return doc;
}

Streamed<SplitBody> split_streamed(const std::string& text, std::string_view key) {
  ReadableJson readable(text);
  od::document* doc = document_of_kind(readable, od::json_type::object);
  od::object object;
  if (doc == nullptr || doc->get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  SplitBody body;
  body.rest.value = Json::object();
  for (auto field : object) {
    std::string_view name;
    od::value value;
    if (field.unescaped_key().get(name) != simdjson::SUCCESS || field.value().get(value) != simdjson::SUCCESS)
      return std::nullopt;
    // A repeated name keeps its last value, as when the body is read into a value.
    if (name == key) {
      auto bytes = read_member(value, text.size());
      if (!bytes) return std::nullopt;
      body.member = std::move(*bytes);
    } else {
      const std::string member_name(name);
      Streamed<Json> member = tree_of(value);
      if (!member) return std::nullopt;
      body.rest.value[member_name] = std::move(*member);
    }
  }
  return body;
}

Streamed<Result<std::vector<uint8_t>>> read_array_streamed(const std::string& text) {
  ReadableJson readable(text);
  od::document* doc = document_of_kind(readable, od::json_type::array);
  od::array array;
  if (doc == nullptr || doc->get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
  return read_array(array, text.size());
}

}  // namespace

SplitBody split_body_at(const CommandArgs& args, std::string_view key) {
  if (args.json_text.empty()) {
    SplitBody body;
    body.rest = args;
    return body;
  }
  if (Streamed<SplitBody> body = split_streamed(args.json_text, key)) return std::move(*body);
  // Not an object, or not for the streaming reader: the whole body as a value.
  SplitBody body;
  body.rest.value = Json::parse(args.json_text);
  return body;
}

Result<std::vector<uint8_t>> read_byte_array_arg(SplitBody& body, std::string_view command, std::string_view key) {
  if (!body.member) return read_byte_array_arg(body.rest, command, key);
  if (!*body.member) return error(invalid_args_text(command, key, body.member->error()));
  return std::move(**body.member);
}

Result<std::vector<uint8_t>> read_byte_array_text(const std::string& value_text) {
  if (auto bytes = read_array_streamed(value_text)) return std::move(*bytes);
  return read_byte_array(Json::parse(value_text));
}

}  // namespace velmora
