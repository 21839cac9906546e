// Byte names made into UTF-8 text: every invalid sequence becomes U+FFFD.
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct Case {
  std::string bytes;
  std::string text;
};

TEST(Utf8, KeepsValidTextAndReplacesEachInvalidSequence) {
  const std::string r = kReplacement;
  const std::vector<Case> cases = {
      {"", ""},
      {"Album 1/IMG_0001", "Album 1/IMG_0001"},
      {"Café ü € 🔑", "Café ü € 🔑"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xFF", r},
      {"a\xFF" "b", "a" + r + "b"},
      {"\x80", r},                            // a lone continuation byte
      {"\xC3", r},                            // cut off at the end
      {"\xE2\x82", r},                        // a cut-off sequence is one replacement
      {"\xE2\x82" "a", r + "a"},
      {"\xF0\x9F\x94", r},
      {"\xF0\x9F\x94" "\xF0\x9F\x94\x91", r + "🔑"},
      {"\xC0\xAF", r + r},                    // overlong: C0 never starts a sequence
      {"\xE0\x80\xAF", r + r + r},            // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},            // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},    // beyond U+10FFFF
      {"\xF5\x80", r + r},
      {"x\xFE\xFFy", "x" + r + r + "y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace velmora
