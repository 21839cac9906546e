// How arguments are found, converted and refused, with the exact texts the page sees.
#include "host/args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace velmora {
namespace {

CommandArgs object_args(const std::string& json_text) {
  CommandArgs args;
  args.value = Json::parse(json_text);
  return args;
}

// "ok:<value>" or "error:<text>", so every case of a table compares one string.
template <typename T>
std::string outcome(const Result<T>& r) {
  if (!r) return "error:" + r.error();
  std::ostringstream s;
  s << "ok:" << +*r;
  return s.str();
}

std::string outcome(const Result<std::string>& r) { return r ? "ok:" + *r : "error:" + r.error(); }

std::string outcome(const Result<std::vector<uint8_t>>& r) {
  if (!r) return "error:" + r.error();
  std::string s = "ok:[";
  for (size_t i = 0; i < r->size(); ++i) s += (i ? "," : "") + std::to_string((*r)[i]);
  return s + "]";
}

struct Case {
  const char* args;
  std::string expected;
};

TEST(DescribeFound, NamesEveryKindOfValue) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"1", "integer `1`"},
      {"-1", "integer `-1`"},
      {"4294967296", "integer `4294967296`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"400.5", "floating point `400.5`"},
      {"0.1", "floating point `0.1`"},
      {"1e2", "floating point `100`"},  // an exponent makes it a float
      {R"("74")", R"(string "74")"},
      {R"("a\"b\\c\nd")", R"(string "a\"b\\c\nd")"},
      {"[]", "sequence"},
      {"[1,2]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [json_text, found] : cases) {
    EXPECT_EQ(describe_found(Json::parse(json_text)), found) << json_text;
  }
}

TEST(DescribeFound, TreatsIntegersBeyond64BitsAsFloatingPoint) {
  for (const char* json_text : {"18446744073709551616", "-9223372036854775809"}) {
    EXPECT_EQ(describe_found(Json::parse(json_text)).rfind("floating point `", 0), 0u) << json_text;
  }
}

TEST(FindArg, RefusesMissingKeysAndNonObjectBodies) {
  const std::string missing =
      "error:invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder";
  const std::vector<Case> cases = {
      {"{}", missing},
      {"null", missing},
      {R"(["/photos"])", missing},
      {R"("/photos")", missing},
      {R"({"Folder":"/photos"})", missing},   // keys match exactly, case included
      {R"({"folder ":"/photos"})", missing},  // no trimming
      {R"({"folder":"/photos","extra":1,"Folder":2})", "ok:/photos"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_text_arg(object_args(c.args), "scan_albums", "folder")), c.expected) << c.args;
  }
}

TEST(FindArg, RefusesARawBytesBody) {
  CommandArgs raw;
  raw.is_raw_bytes = true;
  EXPECT_EQ(outcome(read_text_arg(raw, "read_bytes", "path")),
            "error:invalid args `path` for command `read_bytes`: command read_bytes expected a value for key "
            "path but the IPC call used a bytes payload");
}

TEST(ReadTextArg, TakesOnlyStrings) {
  const std::string prefix = "error:invalid args `folder` for command `debug_log`: ";
  const std::vector<Case> cases = {
      {R"({"folder":"C:/x ü"})", "ok:C:/x ü"},
      {R"({"folder":""})", "ok:"},
      {R"({"folder":1})", prefix + "invalid type: integer `1`, expected a string"},
      {R"({"folder":null})", prefix + "invalid type: null, expected a string"},
      {R"({"folder":false})", prefix + "invalid type: boolean `false`, expected a string"},
      {R"({"folder":["a"]})", prefix + "invalid type: sequence, expected a string"},
      {R"({"folder":{"a":1}})", prefix + "invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_text_arg(object_args(c.args), "debug_log", "folder")), c.expected) << c.args;
  }
}

TEST(ReadU32Arg, RefusesFractionsNegativesAndTooLargeNumbers) {
  const std::string prefix = "error:invalid args `thumbW` for command `compress_event`: ";
  const std::vector<Case> cases = {
      {R"({"thumbW":400})", "ok:400"},
      {R"({"thumbW":0})", "ok:0"},
      {R"({"thumbW":4294967295})", "ok:4294967295"},
      {R"({"thumbW":400.5})", prefix + "invalid type: floating point `400.5`, expected u32"},
      {R"({"thumbW":400.0})", prefix + "invalid type: floating point `400`, expected u32"},
      {R"({"thumbW":-1})", prefix + "invalid value: integer `-1`, expected u32"},
      {R"({"thumbW":4294967296})", prefix + "invalid value: integer `4294967296`, expected u32"},
      {R"({"thumbW":"400"})", prefix + "invalid type: string \"400\", expected u32"},
      {R"({"thumbW":null})", prefix + "invalid type: null, expected u32"},
      {R"({"thumbW":true})", prefix + "invalid type: boolean `true`, expected u32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_u32_arg(object_args(c.args), "compress_event", "thumbW")), c.expected) << c.args;
  }
}

TEST(ReadF32Arg, TakesAnyNumberAsTheNearestFloat) {
  struct F32Case {
    const char* args;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float largest = std::numeric_limits<float>::max();
  const std::vector<F32Case> cases = {
      {R"({"thumbQ":74})", 74.0f},
      {R"({"thumbQ":74.5})", 74.5f},
      {R"({"thumbQ":-3})", -3.0f},
      {R"({"thumbQ":0.1})", 0.1f},
      {R"({"thumbQ":18446744073709551615})", 18446744073709551615.0f},
      {R"({"thumbQ":1e300})", inf},
      {R"({"thumbQ":-1e300})", -inf},
      // Between the largest float and the rounding midpoint towards 2^128: stays finite.
      {R"({"thumbQ":3.4028235e38})", largest},
      {R"({"thumbQ":-3.4028235e38})", -largest},
      // The midpoint itself rounds to the (even) infinity.
      {R"({"thumbQ":3.4028235677973366e38})", inf},
  };
  for (const F32Case& c : cases) {
    const Result<float> r = read_f32_arg(object_args(c.args), "compress_event", "thumbQ");
    ASSERT_TRUE(r) << c.args << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.args;
  }
}

TEST(ReadF32Arg, RefusesNonNumbers) {
  const std::string prefix = "error:invalid args `thumbQ` for command `compress_event`: ";
  const std::vector<Case> cases = {
      {R"({"thumbQ":"74"})", prefix + "invalid type: string \"74\", expected f32"},
      {R"({"thumbQ":null})", prefix + "invalid type: null, expected f32"},
      {R"({"thumbQ":[74]})", prefix + "invalid type: sequence, expected f32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_f32_arg(object_args(c.args), "compress_event", "thumbQ")), c.expected) << c.args;
  }
}

TEST(ReadBoolArg, TakesOnlyTrueAndFalse) {
  const std::string prefix = "error:invalid args `dryRun` for command `move_deleted`: ";
  const std::vector<Case> cases = {
      {R"({"dryRun":true})", "ok:1"},
      {R"({"dryRun":false})", "ok:0"},
      {R"({"dryRun":null})", prefix + "invalid type: null, expected a boolean"},
      {R"({"dryRun":"true"})", prefix + "invalid type: string \"true\", expected a boolean"},
      {R"({"dryRun":1})", prefix + "invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_bool_arg(object_args(c.args), "move_deleted", "dryRun")), c.expected) << c.args;
  }
}

TEST(ReadByteArrayArg, TakesArraysOfBytesAndStopsAtTheFirstBadElement) {
  const std::string prefix = "error:invalid args `bytes` for command `write_bytes`: ";
  const std::vector<Case> cases = {
      {R"({"bytes":[]})", "ok:[]"},
      {R"({"bytes":[0,1,127,255]})", "ok:[0,1,127,255]"},
      {R"({"bytes":[1,256]})", prefix + "invalid value: integer `256`, expected u8"},
      {R"({"bytes":[-1]})", prefix + "invalid value: integer `-1`, expected u8"},
      {R"({"bytes":[1.5]})", prefix + "invalid type: floating point `1.5`, expected u8"},
      {R"({"bytes":[300,"x"]})", prefix + "invalid value: integer `300`, expected u8"},
      {R"({"bytes":[7,"x",300]})", prefix + "invalid type: string \"x\", expected u8"},
      {R"({"bytes":"AQI="})", prefix + "invalid type: string \"AQI=\", expected a sequence"},
      {R"({"bytes":{"0":1}})", prefix + "invalid type: map, expected a sequence"},
      {R"({"bytes":null})", prefix + "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_byte_array_arg(object_args(c.args), "write_bytes", "bytes")), c.expected) << c.args;
  }
}

TEST(ReadCustomArg, WrapsTheReadersReasonInTheArgumentText) {
  const auto reader = [](const Json& v) -> Result<int> {
    if (!v.is_array()) return error("invalid type: " + describe_found(v) + ", expected a list of entries");
    return static_cast<int>(v.size());
  };
  EXPECT_EQ(outcome(read_custom_arg<int>(object_args(R"({"entries":[1,2,3]})"), "preview_move", "entries", reader)),
            "ok:3");
  EXPECT_EQ(outcome(read_custom_arg<int>(object_args(R"({"entries":7})"), "preview_move", "entries", reader)),
            "error:invalid args `entries` for command `preview_move`: invalid type: integer `7`, expected a list "
            "of entries");
  EXPECT_EQ(outcome(read_custom_arg<int>(object_args("{}"), "preview_move", "entries", reader)),
            "error:invalid args `entries` for command `preview_move`: command preview_move missing required key "
            "entries");
}

}  // namespace
}  // namespace velmora
