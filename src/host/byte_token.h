#pragma once
// A byte array's common element as the streaming JSON reader hands it over: a token of one to
// three digits, no leading zero, nothing after it. Read here without a branch per digit: the
// digit count of random bytes is unpredictable, and a digit loop mispredicts once a number.
#include <cstdint>
#include <string_view>

namespace velmora {

struct PlainDigits {
  bool plain = false;  // the token is such an integer
  unsigned value = 0;  // 0 to 999 when plain
};

// `token.data()` must have three readable bytes (the reader's text has room past its end).
inline PlainDigits plain_digits(std::string_view token) {
  // Weights of the three leading characters by token length; a length of 0 or above 3 takes
  // none and is never plain.
  static constexpr unsigned kWeights[4][3] = {{0, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
  const size_t length = token.size() < 4 ? token.size() : 0;
  const unsigned d0 = static_cast<unsigned char>(token.data()[0]) - unsigned{'0'};
  const unsigned d1 = static_cast<unsigned char>(token.data()[1]) - unsigned{'0'};
  const unsigned d2 = static_cast<unsigned char>(token.data()[2]) - unsigned{'0'};
  const bool plain = (length != 0) & (d0 <= 9) & ((d1 <= 9) | (length < 2)) & ((d2 <= 9) | (length < 3)) &
                     ((d0 != 0) | (length == 1));
  return {plain, d0 * kWeights[length][0] + d1 * kWeights[length][1] + d2 * kWeights[length][2]};
}

}  // namespace velmora
