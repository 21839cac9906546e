#include "host/json_body.h"

#include <boost/json/basic_parser_impl.hpp>

#include "host/args.h"
#include "host/json.h"

namespace velmora {
namespace {

namespace bj = boost::json;

// Where a byte array is read into bytes.
enum class BytesAt { nowhere, root, member };

// Takes the streaming parser's events: keeps the nesting depth, builds the value and reads
// the byte array. Every number or string is given the value the tree library would give it.
class BodyBuilder {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  BodyBuilder(size_t text_size, int max_depth, BytesAt bytes_at, std::string_view byte_array_key, bool keep_repeats)
      : text_size_(text_size),
        max_depth_(max_depth),
        bytes_at_(bytes_at),
        byte_array_key_(byte_array_key),
        keep_repeats_(keep_repeats) {}

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }

  bool on_object_begin(bj::error_code&) { return open(false); }
  bool on_object_end(std::size_t, bj::error_code&) { return close(); }
  bool on_array_begin(bj::error_code&) { return open(true); }
  bool on_array_end(std::size_t, bj::error_code&) { return close(); }

  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    text_.append(s.data(), s.size());
    at_value();
    if (building()) key(std::move(text_));
    text_.clear();
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
    text_.append(s.data(), s.size());
    Json value(std::move(text_));
    text_.clear();
    return scalar(std::move(value));
  }

  bool on_number_part(bj::string_view s, bj::error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  [[gnu::always_inline]] bool on_int64(std::int64_t n, bj::string_view s, bj::error_code&) {
    // The common element of a byte array (which lies far above the depth limit).
    if (at_byte_element() && static_cast<std::uint64_t>(n) <= 255 && !bytes_failed() && number_.empty() &&
        filled_ < bytes_.size()) {
      bytes_[filled_++] = static_cast<uint8_t>(n);
      return true;
    }
    return other_integer(n, s);
  }
  bool on_uint64(std::uint64_t n, bj::string_view, bj::error_code&) {
    number_.clear();
    return scalar(Json(static_cast<Json::number_unsigned_t>(n)));
  }
  bool on_double(double, bj::string_view s, bj::error_code& ec) {
    // Read again by the tree library: its rounding gives the value, and it refuses a number
    // beyond the double range, which the streaming parser takes as an infinity.
    number_.append(s.data(), s.size());
    Json value = Json::parse(number_, nullptr, false);
    number_.clear();
    if (value.is_discarded()) {
      ec = bj::error::exponent_overflow;
      return false;
    }
    return scalar(std::move(value));
  }
  bool on_bool(bool b, bj::error_code&) { return scalar(Json(b)); }
  bool on_null(bj::error_code&) { return scalar(Json(nullptr)); }

  bool too_deep() const { return too_deep_; }
  Json& value() { return root_; }
  std::optional<CommandArgs::ByteArray>& byte_array() { return byte_array_; }

 private:
  // A value or a member name here lies inside `depth_` open containers.
  void at_value() {
    if (depth_ > max_depth_) too_deep_ = true;
  }

  // The byte array being read: its elements lie at this depth; 0 when none is.
  bool reading_bytes() const { return bytes_depth_ != 0; }
  bool at_byte_element() const { return reading_bytes() && depth_ == bytes_depth_; }
  bool bytes_failed() const { return bytes_error_.has_value(); }
  // Values go into the tree unless they lie inside the byte array.
  bool building() const { return !reading_bytes(); }

  // One element of the byte array, judged as the tree reader judges it; after the first bad
  // one the rest are only checked as JSON.
  void byte_element(const Json& element) {
    if (bytes_failed()) return;
    Result<uint8_t> byte = read_byte_element(element);
    if (!byte) {
      bytes_error_ = byte.take_error();
      return;
    }
    if (filled_ == bytes_.size()) bytes_.resize(filled_ + 1);
    bytes_[filled_++] = *byte;
  }

  // Kept out of the byte array's loop.
  [[gnu::noinline]] bool other_integer(std::int64_t n, bj::string_view s) {
    if (!building() && !at_byte_element()) {
      at_value();
      number_.clear();
      return true;
    }
    // The tree library keeps an integer written with a sign as signed ("-0" too).
    const bool signed_text = number_.empty() ? (!s.empty() && s[0] == '-') : number_.front() == '-';
    number_.clear();
    return scalar(signed_text ? Json(static_cast<Json::number_integer_t>(n)) : Json(static_cast<Json::number_unsigned_t>(n)));
  }

  bool scalar(Json value) {
    at_value();
    if (at_byte_element()) {
      byte_element(value);
    } else if (building()) {
      *place() = std::move(value);
    }
    return true;
  }

  bool open(bool array) {
    at_value();
    if (at_byte_element()) {
      // A container is refused for its kind alone; its content does not matter.
      byte_element(array ? Json::array() : Json::object());
    } else if (building()) {
      if (array && starts_byte_array()) {
        ++depth_;
        bytes_depth_ = depth_;
        bytes_.clear();
        filled_ = 0;
        // The shortest element with its comma takes two characters, so this is the most the
        // text can hold. Made room, not reserved: filling by index keeps the loop free of the
        // vector's growth check.
        bytes_.resize(text_size_ / 2);
        bytes_error_.reset();
        return true;
      }
      Json* slot = place();
      *slot = array ? Json::array() : Json::object();
      open_.push_back(slot);
    }
    ++depth_;
    return true;
  }

  bool close() {
    if (reading_bytes() && depth_ == bytes_depth_) {
      bytes_depth_ = 0;
      if (bytes_error_) {
        byte_array_ = CommandArgs::ByteArray{std::string(byte_array_key_), Result<std::vector<uint8_t>>(*bytes_error_)};
      } else {
        bytes_.resize(filled_);
        byte_array_ = CommandArgs::ByteArray{std::string(byte_array_key_), std::move(bytes_)};
      }
    } else if (building()) {
      open_.pop_back();
    }
    --depth_;
    return true;
  }

  // Whether the array about to open is the byte array.
  bool starts_byte_array() {
    if (bytes_at_ == BytesAt::root) return depth_ == 0;
    if (bytes_at_ != BytesAt::member || depth_ != 1 || !at_byte_array_key_) return false;
    // A repeated name keeps its last value: this one, not an earlier one in the value.
    root_.erase(std::string(byte_array_key_));
    member_ = nullptr;
    return true;
  }

  void key(std::string name) {
    Json& object = *open_.back();
    if (depth_ == 1) {
      at_byte_array_key_ = bytes_at_ == BytesAt::member && name == byte_array_key_;
      // A later non-array value under the byte array's key takes the place of the bytes.
      if (at_byte_array_key_) byte_array_.reset();
    }
    if (keep_repeats_ && depth_ > 1) {
      auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
      members.emplace_back(std::move(name), nullptr);
      member_ = &members.back().second;
    } else {
      Json& member = object[name];
      member = nullptr;
      member_ = &member;
    }
  }

  // Where the next value goes: the root, the end of the open array, or the open object's
  // member just named.
  Json* place() {
    if (open_.empty()) return &root_;
    Json& container = *open_.back();
    if (container.is_array()) {
      container.get_ref<Json::array_t&>().emplace_back();
      return &container.back();
    }
    return member_;
  }

  const size_t text_size_;
  const int max_depth_;
  const BytesAt bytes_at_;
  const std::string_view byte_array_key_;
  const bool keep_repeats_;

  int depth_ = 0;
  bool too_deep_ = false;
  std::string text_;    // a string or key given in parts
  std::string number_;  // a number given in parts

  Json root_;
  std::vector<Json*> open_;  // the open containers of the value, innermost last
  Json* member_ = nullptr;
  bool at_byte_array_key_ = false;

  int bytes_depth_ = 0;
  std::vector<uint8_t> bytes_;
  size_t filled_ = 0;  // elements read into `bytes_`; the rest is room
  std::optional<Error> bytes_error_;
  std::optional<CommandArgs::ByteArray> byte_array_;
};

struct Parsed {
  BodyCheck check;
  Json value;
  std::optional<CommandArgs::ByteArray> byte_array;
};

Parsed parse(std::string_view text, int max_depth, BytesAt bytes_at, std::string_view key, bool keep_repeats) {
  // The tree library skips a byte order mark at the start; so does this.
  const std::string_view whole = text;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bj::parse_options options;
  // One level more than allowed: an empty container there holds no value and passes.
  options.max_depth = static_cast<std::size_t>(max_depth) + 1;
  bj::basic_parser<BodyBuilder> parser(options, text.size(), max_depth, bytes_at, key, keep_repeats);
  bj::error_code ec;
  const std::size_t read = parser.write_some(false, text.data(), text.size(), ec);
  // The parser stops after the value and the white space behind it: anything else after
  // it is not JSON.
  if (!ec && read != text.size()) return {BodyCheck::not_json, Json(), std::nullopt};
  if (ec) {
    // Stopped at the parser's own depth limit: the rest of the text may still hold a syntax
    // error, which wins; the tree library's parser reads it all.
    if (ec == bj::error::too_deep) return {check_json_body_plain(whole, max_depth), Json(), std::nullopt};
    return {BodyCheck::not_json, Json(), std::nullopt};
  }
  BodyBuilder& built = parser.handler();
  if (built.too_deep()) return {BodyCheck::too_deep, Json(), std::nullopt};
  return {BodyCheck::json, std::move(built.value()), std::move(built.byte_array())};
}

// Takes the tree library's parser events and keeps only the nesting depth.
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

}  // namespace

ReadBody read_json_body(std::string_view text, int max_depth, const BodyReading& how) {
  const BytesAt bytes_at = how.byte_array_key.empty() ? BytesAt::nowhere : BytesAt::member;
  Parsed parsed = parse(text, max_depth, bytes_at, how.byte_array_key, how.keep_repeats);
  ReadBody body;
  body.check = parsed.check;
  body.args.value = std::move(parsed.value);
  body.args.byte_array = std::move(parsed.byte_array);
  return body;
}

ReadBody read_command_body(std::string_view text) {
  return read_json_body(text, kMaxBodyDepth, BodyReading{kByteArrayKey, true});
}

BodyCheck check_json_body_plain(std::string_view text, int max_depth) {
  // The tree library takes a NUL byte as the end of its input, so text after one would pass
  // unread; JSON holds no NUL byte anywhere (in a string it is written as an escape).
  if (text.find('\0') != std::string_view::npos) return BodyCheck::not_json;
  DepthCheck check(max_depth);
  // Going on past a too deep value lets a syntax error later in the text win, as it does
  // when the value is read.
  if (!Json::sax_parse(text.begin(), text.end(), &check)) return BodyCheck::not_json;
  return check.too_deep() ? BodyCheck::too_deep : BodyCheck::json;
}

Result<std::vector<uint8_t>> read_byte_array_text(std::string_view text) {
  Parsed parsed = parse(text, kMaxBodyDepth, BytesAt::root, {}, false);
  if (parsed.check != BodyCheck::json) return error("not JSON");
  if (parsed.byte_array) return std::move(parsed.byte_array->bytes);
  return read_byte_array(parsed.value);
}

std::string invalid_body_text(std::string_view name) {
  return "Command " + std::string(name) + " was called with a body that is not valid JSON";
}

std::string too_deep_body_text(std::string_view name) {
  return "Command " + std::string(name) + " was called with a body nested deeper than " +
         std::to_string(kMaxBodyDepth) + " levels";
}

}  // namespace velmora
