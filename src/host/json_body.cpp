#include "host/json_body.h"

#include "host/byte_token.h"
#include "host/json.h"
#include "host/readable_json.h"

namespace velmora {
namespace {

// Takes the parser's events and keeps only the nesting depth.
class DepthCheck {
 public:
  explicit DepthCheck(int max_depth) : max_depth_(max_depth) {}

  bool null() { return at_value(); }
  bool boolean(bool) { return at_value(); }
  bool number_integer(Json::number_integer_t) { return at_value(); }
  bool number_unsigned(Json::number_unsigned_t) { return at_value(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return at_value(); }
  bool string(Json::string_t&) { return at_value(); }
  bool binary(Json::binary_t&) { return at_value(); }
  bool start_object(std::size_t) { return open(); }
  bool key(Json::string_t&) { return at_value(); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool too_deep() const { return too_deep_; }

 private:
  bool at_value() {
    if (depth_ > max_depth_) too_deep_ = true;
    return true;
  }
  bool open() {
    at_value();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int max_depth_;
  int depth_ = 0;
  bool too_deep_ = false;
};

namespace od = simdjson::ondemand;

// The streaming reader checks only what is read, so every value is read. False at the first
// thing it does not take (an error, or a value deeper than allowed); the tree library's parser
// then gives the verdict, so a refusal here never decides anything by itself.
bool read_all(od::value value, int depth, int max_depth) {
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case od::json_type::array: {
      od::array array;
      if (value.get_array().get(array) != simdjson::SUCCESS) return false;
      for (auto element : array) {
        od::value item;
        if (depth >= max_depth || element.get(item) != simdjson::SUCCESS) return false;
        // The common element, a byte array's number, needs no further look.
        if (plain_digits(item.raw_json_token()).plain) continue;
        if (!read_all(item, depth + 1, max_depth)) return false;
      }
      return true;
    }
    case od::json_type::object: {
      od::object object;
      if (value.get_object().get(object) != simdjson::SUCCESS) return false;
      for (auto field : object) {
        std::string_view key;
        od::value item;
        if (depth >= max_depth || field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(item) != simdjson::SUCCESS || !read_all(item, depth + 1, max_depth))
          return false;
      }
      return true;
    }
    case od::json_type::number: {
      od::number number;
      return value.get_number().get(number) == simdjson::SUCCESS;
    }
    case od::json_type::string: {
      std::string_view text;
      return value.get_string().get(text) == simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b;
      return value.get_bool().get(b) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool is_null = false;
      return value.is_null().get(is_null) == simdjson::SUCCESS && is_null;
    }
  }
  return false;
}

// True only for JSON nested no deeper than allowed.
bool streaming_reader_takes(const std::string& text, int max_depth) {
  ReadableJson readable(text);
  od::document* doc = readable.document();
  // A body that is one scalar is small: the tree library's parser judges it (the streaming
  // reader takes some malformed ones there, such as "falsee").
  bool scalar = true;
  if (doc == nullptr || doc->is_scalar().get(scalar) != simdjson::SUCCESS || scalar) return false;
  od::value root;
  if (doc->get_value().get(root) != simdjson::SUCCESS || !read_all(root, 0, max_depth)) return false;
  // Nothing may follow the value.
  return doc->current_location().error() == simdjson::OUT_OF_BOUNDS;
}

}  // namespace

BodyCheck check_json_body(const std::string& text, int max_depth) {
  if (streaming_reader_takes(text, max_depth)) return BodyCheck::json;
  return check_json_body_plain(text, max_depth);
}

std::string invalid_body_text(std::string_view name) {
  return "Command " + std::string(name) + " was called with a body that is not valid JSON";
}

std::string too_deep_body_text(std::string_view name) {
  return "Command " + std::string(name) + " was called with a body nested deeper than " +
         std::to_string(kMaxBodyDepth) + " levels";
}

BodyCheck check_json_body_plain(std::string_view text, int max_depth) {
  DepthCheck check(max_depth);
  // Going on past a too deep value lets a syntax error later in the text win, as it does
  // when the value is read.
  if (!Json::sax_parse(text.begin(), text.end(), &check)) return BodyCheck::not_json;
  return check.too_deep() ? BodyCheck::too_deep : BodyCheck::json;
}

}  // namespace velmora
