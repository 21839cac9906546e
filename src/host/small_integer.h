#pragma once
// The hot step of byte arrays as text: one to three digits followed by a comma, found in one
// four-byte word without a branch per digit (the lengths of random bytes do not predict).
#include <cstdint>
#include <cstring>

namespace velmora {

struct SmallInteger {
  unsigned length = 0;  // digits before the comma; 0 when the text there is of another form
  unsigned value = 0;
};

// `p` must have four readable bytes. A leading zero of a longer number is another form.
inline SmallInteger small_integer_before_comma(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  const uint32_t commas = word ^ 0x2C2C2C2Cu;
  const uint32_t found = (commas - 0x01010101u) & ~commas & 0x80808080u;
  if (found == 0) return {};
  const unsigned length = static_cast<unsigned>(__builtin_ctz(found)) / 8;
  if (length == 0) return {};
  // The digits' values, moved so that the lowest byte is the hundreds (zero when shorter).
  const uint32_t digits = ((word - 0x30303030u) << (8 * (3 - length))) & 0x00FFFFFFu;
  if ((digits & 0x00F0F0F0u) != 0 || ((digits + 0x00060606u) & 0x00101010u) != 0) return {};
  const unsigned d0 = digits & 0xFF, d1 = (digits >> 8) & 0xFF, d2 = digits >> 16;
  if (length > 1 && static_cast<unsigned>(p[0] - '0') == 0) return {};
  return {length, d0 * 100 + d1 * 10 + d2};
}

}  // namespace velmora
