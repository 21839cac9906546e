#include "host/byte_array_json.h"

#include <array>

namespace velmora {
namespace {

struct Digits {
  char text[4];
  uint8_t length;
};

constexpr std::array<Digits, 256> make_table() {
  std::array<Digits, 256> table{};
  for (int b = 0; b < 256; ++b) {
    Digits d{};
    if (b >= 100) {
      d.text[0] = static_cast<char>('0' + b / 100);
      d.text[1] = static_cast<char>('0' + b / 10 % 10);
      d.text[2] = static_cast<char>('0' + b % 10);
      d.length = 3;
    } else if (b >= 10) {
      d.text[0] = static_cast<char>('0' + b / 10);
      d.text[1] = static_cast<char>('0' + b % 10);
      d.length = 2;
    } else {
      d.text[0] = static_cast<char>('0' + b);
      d.length = 1;
    }
    table[b] = d;
  }
  return table;
}

constexpr auto kDigits = make_table();

}  // namespace

std::string byte_array_json(const uint8_t* data, size_t size) {
  std::string out;
  out.resize(2 + size * 4);
  char* p = out.data();
  *p++ = '[';
  for (size_t i = 0; i < size; ++i) {
    if (i) *p++ = ',';
    const Digits& d = kDigits[data[i]];
    for (uint8_t k = 0; k < d.length; ++k) *p++ = d.text[k];
  }
  *p++ = ']';
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

}  // namespace velmora
