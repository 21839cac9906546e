#include "host/json_body.h"

#include <vector>

#include "host/json.h"
#include "host/small_integer.h"
#include "platform/utf8.h"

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

// One pass over the text with a stack of open containers; a megabyte array of numbers is
// mostly the number loop.
class FastCheck {
 public:
  FastCheck(std::string_view text, int max_depth)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(static_cast<size_t>(max_depth)) {}

  BodyCheck run() {
    // The library skips a byte order mark at the start; so does this.
    if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
    bool need_value = true;
    for (;;) {
      skip_space();
      if (need_value) {
        switch (start_value()) {
          case Start::failed: return BodyCheck::not_json;
          case Start::opened_array: continue;
          case Start::opened_object:
            if (!member_name()) return BodyCheck::not_json;
            continue;
          case Start::done: need_value = false; continue;
        }
      }
      if (open_.empty()) break;
      if (p_ == end_) return BodyCheck::not_json;
      const char c = *p_++;
      const char top = open_.back();
      if (c == ',') {
        if (top == '[') skip_plain_integers();
        skip_space();
        if (top == '{' && !member_name()) return BodyCheck::not_json;
        need_value = true;
      } else if ((c == ']' && top == '[') || (c == '}' && top == '{')) {
        open_.pop_back();
      } else {
        return BodyCheck::not_json;
      }
    }
    if (p_ != end_) return BodyCheck::not_json;
    return too_deep_ ? BodyCheck::too_deep : BodyCheck::json;
  }

 private:
  enum class Start { failed, done, opened_array, opened_object };

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void at_value() {
    if (open_.size() > max_depth_) too_deep_ = true;
  }

  // The body of a byte array: integers without sign, fraction or exponent, each followed
  // directly by a comma. Stops before the first element of another form (the last one, for
  // a start), which the general path then takes.
  void skip_plain_integers() {
    at_value();
    for (;;) {
      if (end_ - p_ >= 4) {
        const SmallInteger n = small_integer_before_comma(p_);
        if (n.length != 0) {
          p_ += n.length + 1;
          continue;
        }
      }
      const char* q = p_;
      if (q < end_ && *q == '0') {
        ++q;
      } else if (q < end_ && *q >= '1' && *q <= '9') {
        ++q;
        while (q < end_ && is_digit(*q)) ++q;
      } else {
        return;
      }
      if (q == end_ || *q != ',') return;
      p_ = q + 1;
    }
  }

  // A whole scalar or empty container, or the opening of one that holds something (its
  // elements and end are taken by run(), so deep nesting needs no deep recursion).
  Start start_value() {
    if (p_ == end_) return Start::failed;
    at_value();
    const char c = *p_;
    if (c == '[' || c == '{') {
      ++p_;
      skip_space();
      if (p_ < end_ && *p_ == (c == '[' ? ']' : '}')) {
        ++p_;
        return Start::done;
      }
      open_.push_back(c);
      return c == '[' ? Start::opened_array : Start::opened_object;
    }
    bool ok;
    if (c == '"') ok = string();
    else if (c == '-' || is_digit(c)) ok = number();
    else ok = literal("true") || literal("false") || literal("null");
    return ok ? Start::done : Start::failed;
  }

  // A member's name and its colon, leaving the text at the member's value.
  bool member_name() {
    if (p_ == end_ || *p_ != '"') return false;
    at_value();
    if (!string()) return false;
    skip_space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    skip_space();
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (is_digit(*p_)) {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    return true;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u", or -1.
  int code_unit() {
    if (end_ - p_ < 4) return -1;
    int unit = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(p_[k]);
      if (h < 0) return -1;
      unit = unit * 16 + h;
    }
    p_ += 4;
    return unit;
  }

  // Escapes must be known and surrogates paired; the raw bytes must be UTF-8.
  bool string() {
    const char* start = ++p_;
    bool plain_ascii = true;
    for (;;) {
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) plain_ascii = false;
      ++p_;
      if (c != '\\') continue;
      if (p_ == end_) return false;
      const char e = *p_++;
      if (e == 'u') {
        const int unit = code_unit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          const int low = code_unit();
          if (low < 0xDC00 || low > 0xDFFF) return false;
        }
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
        return false;
      }
    }
    const std::string_view content(start, static_cast<size_t>(p_ - start));
    ++p_;
    return plain_ascii || is_valid_utf8(content);
  }

  const char* p_;
  const char* const end_;
  const size_t max_depth_;
  std::vector<char> open_;
  bool too_deep_ = false;
};

}  // namespace

BodyCheck check_json_body(std::string_view text, int max_depth) { return FastCheck(text, max_depth).run(); }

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
