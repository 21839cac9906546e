// The body reader: its verdict against the JSON library's, on a table of edge cases and on
// many small damaged bodies, and the value it builds.
#include "host/json_body.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "host/json.h"

namespace velmora {
namespace {

// The reader's verdict, the same whether a body is read for the program's own commands or for
// a plugin command.
BodyCheck verdict(std::string_view text) {
  const BodyCheck own = read_command_body(text).check;
  EXPECT_EQ(read_json_body(text, kMaxBodyDepth).check, own) << text.substr(0, 40);
  return own;
}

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
      // A NUL byte is no white space and no end of the text: JSON holds none.
      {std::string("{\"a\":1}\0{garbage", 16), BodyCheck::not_json},
      {std::string("{\"a\":1}\0", 8), BodyCheck::not_json},
      {std::string("{\"a\":\"x\0y\"}", 11), BodyCheck::not_json},
      {"{\"a\":1} \n\t\r ", BodyCheck::json},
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
    EXPECT_EQ(verdict(text), expected) << text.substr(0, 40);
    EXPECT_EQ(check_json_body_plain(text, kMaxBodyDepth), expected) << text.substr(0, 40);
  }
}

// The program's own commands get write_bytes' byte array apart from the value, and repeated
// members below the argument object as written; the argument object, and every object of a
// plugin command's body, keep a repeated name's last value.
TEST(JsonBody, ReadsTheValueWithTheByteArrayApart) {
  const std::string text = R"({"b": [1, 2], "bytes": [3, 4], "a": {"k": 1, "k": [2]}, "c": "x", "c": "y"})";
  ReadBody own = read_command_body(text);
  ASSERT_EQ(own.check, BodyCheck::json);
  EXPECT_EQ(own.args.value.dump(), R"({"b":[1,2],"a":{"k":1,"k":[2]},"c":"y"})");
  ASSERT_TRUE(own.args.byte_array);
  EXPECT_EQ(own.args.byte_array->key, "bytes");
  ASSERT_TRUE(own.args.byte_array->bytes);
  EXPECT_EQ(*own.args.byte_array->bytes, (std::vector<uint8_t>{3, 4}));

  ReadBody plugin = read_json_body(text, kMaxBodyDepth);
  ASSERT_EQ(plugin.check, BodyCheck::json);
  EXPECT_EQ(plugin.args.value.dump(), R"({"b":[1,2],"bytes":[3,4],"a":{"k":[2]},"c":"y"})");
  EXPECT_FALSE(plugin.args.byte_array);
  EXPECT_EQ(plugin.args.value, Json::parse(text));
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
      EXPECT_EQ(verdict(text) == BodyCheck::too_deep, too_deep) << levels << inner;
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
    EXPECT_EQ(verdict(text), check_json_body_plain(text, kMaxBodyDepth)) << text;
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
    ASSERT_EQ(verdict(text), check_json_body_plain(text, kMaxBodyDepth)) << text;
  }
}


// White space between tokens as the grammar allows it, and now and then a character that is
// no JSON white space.
std::string random_space(std::mt19937& random) {
  static const char* const kSpaces[] = {"", "", "", " ", "\n", "\t", "\r\n", " \t\n\r ", "\v", "\f", "\xc2\xa0"};
  const size_t pick = random() % 40;
  return pick < 8 ? kSpaces[pick] : pick < 39 ? "" : kSpaces[8 + random() % 3];
}

// A scalar: mostly well formed, sometimes one that the grammar or the reference parser refuses.
std::string random_scalar(std::mt19937& random) {
  static const char* const kScalars[] = {
      "0", "7", "255", "-0", "-1", "1.5", "-2.5e-3", "1e5", "1E+5", "10E-1", "0.0", "1e-400", "1e400", "-1e400",
      "18446744073709551615", "18446744073709551616", "-9223372036854775809", "99999999999999999999999",
      "01", "1.", ".5", "-", "1e", "+1", "0x1", "true", "false", "null", "tru", "nul", "True",
      "\"\"", "\"plain\"", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", "\"\\u00e9\\u0000\"", "\"\\uD83D\\uDE00\"",
      "\"\\uD83D\"", "\"\\uDE00\"", "\"\\uD83D\\u0041\"", "\"\\q\"", "\"\\u12\"", "\"\xc3\xa9 \xf0\x9f\x94\x91\"",
      "\"\xc3\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xc0\xaf\"", "\"a\tb\"", "\"a\x01\"", "\"a\x7f\"",
  };
  if (random() % 3 == 0) return std::to_string(random() % 256);
  return kScalars[random() % std::size(kScalars)];
}

std::string random_value(std::mt19937& random, int depth) {
  const unsigned kind = depth >= 6 ? 0 : random() % 4;
  if (kind <= 1) return random_scalar(random);
  const bool array = kind == 2;
  std::string text = array ? "[" : "{";
  const size_t count = random() % (array ? 12 : 5);
  for (size_t i = 0; i < count; ++i) {
    text += random_space(random);
    if (i > 0) text += "," + random_space(random);
    if (!array) {
      text += random() % 20 ? "\"k" + std::to_string(i) + "\"" : random_scalar(random);
      text += random_space(random) + ":" + random_space(random);
    }
    text += random_value(random, depth + 1);
  }
  return text + random_space(random) + (array ? "]" : "}");
}

// Random bodies with white space everywhere, and the same bodies damaged: the check gives the
// reference parser's verdict (none of them nests near the limit).
TEST(JsonBody, AgreesWithTheReferenceParserOnRandomBodies) {
  const std::string alphabet = "{}[]\",:-+.eE0123456789 \t\n\r\\utfnlrsa\x01\xc3\xa9";
  std::mt19937 random(20240612);
  for (int round = 0; round < 20000; ++round) {
    std::string text = (random() % 50 == 0 ? "\xEF\xBB\xBF" : "") + random_space(random) + random_value(random, 0) +
                       random_space(random);
    if (round % 2 == 1) {
      for (int change = 0; change < 1 + round % 3; ++change) {
        if (text.empty()) break;
        const size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text[at] = alphabet[random() % alphabet.size()]; break;
          case 1: text.erase(at, 1); break;
          default: text.insert(at, 1, text[at]); break;
        }
      }
    }
    const BodyCheck expected = Json::accept(text) ? BodyCheck::json : BodyCheck::not_json;
    ASSERT_EQ(verdict(text), expected) << text;
    ASSERT_EQ(check_json_body_plain(text, kMaxBodyDepth), expected) << text;
  }
}

}  // namespace
}  // namespace velmora
