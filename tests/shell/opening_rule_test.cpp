#include <gtest/gtest.h>

#include "shell/opening_rule.h"

namespace velmora::shell {
namespace {

struct Target {
  const char* text;
  bool opened;
};

TEST(OpeningRule, OpensOnlyWebMailAndPhoneTargetsThatGoOnAfterAWordCharacter) {
  const Target cases[] = {
      {"https://example.com/a?b", true},
      {"http://127.0.0.1:3000/x", true},
      {"https://xy", true},
      {"https://x", false},  // one word character and nothing after it
      {"https://", false},
      {"https:///path", false},
      {"https://-x.com", false},
      {"https://_x", true},
      {"https://\xc3\xa9t\xc3\xa9.fr", true},  // a letter of another script is a word character
      {"mailto:a@b", true},
      {"mailto:@b", false},
      {"mailto:a", false},
      {"tel:+4912345", false},  // "+" is no word character
      {"tel:0049123", true},
      {"HTTPS://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a\nb", false},
      {"https://ab\n", true},
      {"", false},
      {" https://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opening_rule_allows(c.text), c.opened) << '"' << c.text << '"';
}

TEST(OpeningRule, RefusesBytesThatAreNotUtf8) {
  EXPECT_FALSE(opening_rule_allows(std::string_view("https://\xff\xfe", 10)));
}

}  // namespace
}  // namespace velmora::shell
