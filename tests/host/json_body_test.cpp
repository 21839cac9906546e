// The body check: the fast pass against the JSON library's verdict, on a table of edge
// cases and on many small damaged bodies.
#include "host/json_body.h"

#include <gtest/gtest.h>

#include <random>

#include "host/json.h"

namespace velmora {
namespace {

TEST(JsonBody, RefusesWhatIsNotJsonAndWhatNestsTooDeep) {
  auto nested = [](int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
  };
  const std::vector<std::pair<std::string, BodyCheck>> cases = {
      {R"({"a":[1,2,{"b":null}]})", BodyCheck::json},
      {"{", BodyCheck::not_json},
      {"{} trailing", BodyCheck::not_json},
      {"[01]", BodyCheck::not_json},
      {"\"\xff\"", BodyCheck::not_json},
      {"", BodyCheck::not_json},
      // 256 open containers around a value are allowed, 257 are not; an empty container
      // at the 257th level holds no value and passes.
      {nested(256, "1"), BodyCheck::json},
      {nested(257, "1"), BodyCheck::too_deep},
      {nested(257, ""), BodyCheck::json},
      {nested(258, ""), BodyCheck::too_deep},
      // A syntax error after a too deep part wins.
      {nested(300, "1") + ",", BodyCheck::not_json},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(check_json_body(text, kMaxBodyDepth), expected) << text.substr(0, 40);
    EXPECT_EQ(check_json_body_plain(text, kMaxBodyDepth), expected) << text.substr(0, 40);
  }
}

// The depth rule is the one the value reader applies with its own depth callback.
TEST(JsonBody, DepthRuleMatchesTheValueReader) {
  for (int levels : {255, 256, 257, 258}) {
    for (const std::string inner : {"", "1", "{\"k\":2}"}) {
      const std::string text = std::string(levels, '[') + inner + std::string(levels, ']');
      bool too_deep = false;
      const Json ignored = Json::parse(text, [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxBodyDepth) too_deep = true;
        return !too_deep;
      });
      EXPECT_EQ(check_json_body(text, kMaxBodyDepth) == BodyCheck::too_deep, too_deep) << levels << inner;
    }
  }
}

TEST(JsonBody, FastCheckAgreesWithTheLibrary) {
  const std::vector<std::string> texts = {
      "null", "true", "false", "0", "-0", "-", "01", "1.", "1.5", ".5", "1e5", "1E+5", "1e-5", "1e", "2.5e",
      "-a", "tru", "nul", "[]", "{}", "[ ]", "{ }", "[,]", "[1,]", "[,1]", "[1 2]", "{\"a\"}", "{\"a\":}",
      "{\"a\":1,}", "{\"a\" : 1 , \"b\" : [ ] }", "{1:2}", "[}", "{]", "\"\"", "\"\\\"", "\"\\q\"",
      "\"\\u12\"", "\"\\u00e9\"", "\"\\uD83D\\uDE00\"", "\"\\uD83D\"", "\"\\uDE00\"",
      "\"\\uD83Dx\"", "\"\\uD83D\\u0041\"", "\"\xc3\xa9\"", "\"\xc3\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xc0\xaf\"", "\"a\tb\"", "\"a\x7f\"", "\xEF\xBB\xBF{}", "\xEF\xBB{}",
      " {} ", "{}\n", "{} {}", "[1]x", "\v[]", "[1,[2,[3,{\"k\":[true,false,null]}]]]",
      R"({"path":"/p","bytes":[0,1,255,12,99]})",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(check_json_body(text, kMaxBodyDepth), check_json_body_plain(text, kMaxBodyDepth)) << text;
  }
  // Damaged bodies: each byte of a valid one replaced, dropped or doubled, at random.
  const std::string seed = R"({"path":"/tmp/a\u00e9\"b.webp","n":-1.5e3,"ok":[true,false,null],"bytes":[0,12,255,7]})";
  const std::string alphabet = "{}[]\",:-+.eE0123456789 \\utfnlrsa\x01\xc3\xa9";
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    for (int change = 0; change < 1 + round % 3; ++change) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[at]); break;
      }
    }
    ASSERT_EQ(check_json_body(text, kMaxBodyDepth), check_json_body_plain(text, kMaxBodyDepth)) << text;
  }
}

}  // namespace
}  // namespace velmora
