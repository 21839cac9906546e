#include "host/byte_array_json.h"

#include <array>
#include <cstring>

namespace velmora {
namespace {

// Each byte's decimal form followed by its comma, padded to four characters, so every
// byte is one four-byte copy and a step of `length`.
struct Form {
  char text[4];
  uint32_t length;
};

constexpr std::array<Form, 256> make_forms() {
  std::array<Form, 256> forms{};
  for (int b = 0; b < 256; ++b) {
    Form f{};
    uint32_t n = 0;
    if (b >= 100) f.text[n++] = static_cast<char>('0' + b / 100);
    if (b >= 10) f.text[n++] = static_cast<char>('0' + b / 10 % 10);
    f.text[n++] = static_cast<char>('0' + b % 10);
    f.text[n++] = ',';
    f.length = n;
    forms[b] = f;
  }
  return forms;
}

constexpr auto kForms = make_forms();

}  // namespace

void append_byte_array_items(std::string& out, const uint8_t* data, size_t size) {
  // Room for the widest form of every byte; the text is cut to its real length at the end.
  const size_t start = out.size();
  out.resize(start + size * 4);
  char* p = out.data() + start;
  for (size_t i = 0; i < size; ++i) {
    const Form& f = kForms[data[i]];
    std::memcpy(p, f.text, 4);
    p += f.length;
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

std::string byte_array_json(const uint8_t* data, size_t size) {
  if (size == 0) return "[]";
  std::string out;
  out.reserve(1 + size * 4);
  out.push_back('[');
  append_byte_array_items(out, data, size);
  out.back() = ']';  // the last comma
  return out;
}

std::string byte_array_json_plain(const uint8_t* data, size_t size) {
  std::string out = "[";
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(data[i]);
  }
  out += ']';
  return out;
}

}  // namespace velmora
