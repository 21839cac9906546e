// Byte arrays as JSON text: the fast writer against the plain one, the body reader of
// write_bytes against the tree reader, and a large body through the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <random>

#include "host/args.h"
#include "host/byte_array_json.h"
#include "host/json_body.h"
#include "host_test_support.h"

namespace velmora {
namespace {

std::string outcome(const Result<std::vector<uint8_t>>& r) {
  return r ? "ok:" + byte_array_json_plain(r->data(), r->size()) : "error:" + r.error();
}

std::string outcome(const Result<std::string>& r) { return r ? "ok:" + *r : "error:" + r.error(); }

// What write_bytes reads from a body, path then bytes: as the bridge reads its text, and from
// the tree library's tree.
std::string text_reading(const std::string& json_text) {
  ReadBody body = read_command_body(json_text);
  if (body.check != BodyCheck::json) return "not JSON";
  return outcome(read_text_arg(body.args, "write_bytes", "path")) + " | " +
         outcome(take_byte_array_arg(body.args, "write_bytes", "bytes"));
}

std::string tree_reading(const std::string& body) {
  CommandArgs tree;
  tree.value = Json::parse(body);
  return outcome(read_text_arg(tree, "write_bytes", "path")) + " | " +
         outcome(read_byte_array_arg(tree, "write_bytes", "bytes"));
}

TEST(ByteArrayJson, FastWriterGivesThePlainText) {
  std::mt19937 random(7);
  for (size_t size = 0; size <= 300; ++size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(size < 256 ? (i + size) & 0xFF : random());
    ASSERT_EQ(byte_array_json(bytes.data(), size), byte_array_json_plain(bytes.data(), size)) << "size " << size;
  }
  const uint8_t widest[] = {0, 9, 10, 99, 100, 255};
  EXPECT_EQ(byte_array_json(widest, 6), "[0,9,10,99,100,255]");
}

// The body reader must answer exactly as the tree reader does, for the path read first and
// for the byte array.
TEST(ByteArrayReader, AnswersAsTheTreeReader) {
  const char* bodies[] = {
      R"({"path":"/p","bytes":[]})",
      R"({"path":"/p","bytes":[1, 2]})",
      "{\"path\":\"/p\",\"bytes\":[1,\n2]}",
      R"({"path":"/p","bytes":[0,1,9,10,99,100,255]})",
      " {\n \"bytes\" : [ 1 ,\t2 ,3 ] , \"path\" : \"/p\" } ",
      R"({"path":"/p","bytes":[1,256]})",
      R"({"path":"/p","bytes":[1,1000]})",
      R"({"path":"/p","bytes":[1,-1]})",
      R"({"path":"/p","bytes":[-0]})",
      R"({"path":"/p","bytes":[1.5]})",
      R"({"path":"/p","bytes":[1e2]})",
      R"({"path":"/p","bytes":[2.0]})",
      R"({"path":"/p","bytes":[99999999999999999999999]})",
      R"({"path":"/p","bytes":[300,"x"]})",
      R"({"path":"/p","bytes":[7,"x\"]",300]})",
      R"({"path":"/p","bytes":[7,[1,2],3]})",
      R"({"path":"/p","bytes":[7,{"a":[1]},true,null]})",
      R"({"path":"/p","bytes":"AQI="})",
      R"({"path":"/p","bytes":{"0":1}})",
      R"({"path":"/p","bytes":null})",
      R"({"path":"/p","bytes":7})",
      R"({"path":"/p"})",
      R"({"path":"/p","bytes":[1],"bytes":[2,3]})",
      R"({"path":"/p","bytes":[1,"no"],"bytes":[2,3]})",
      R"({"path":"/p","b\u0079tes":[4],"extra":{"bytes":[9]}})",
      R"({"path":7,"bytes":[1,256]})",
      R"({"path":"/p","path":null,"bytes":[1]})",
      R"({"bytes":[1]})",
      R"({})",
      R"([1,2,3])",
      R"(null)",
      R"("bytes")",
  };
  for (const char* body : bodies) EXPECT_EQ(text_reading(body), tree_reading(body)) << body;
}

// White space between tokens as the grammar allows it: none, or a run of blanks, tabs and
// line ends.
std::string random_space(std::mt19937& random) {
  static const char* const kSpaces[] = {"", "", " ", "\n", "\t", "\r\n", " \n\t ", "\r"};
  return kSpaces[random() % std::size(kSpaces)];
}

// One element: mostly a plain byte, at the given odds one of the other forms, taken or refused.
std::string random_element(std::mt19937& random, unsigned odds) {
  static const char* const kForms[] = {
      "0", "255", "-0", "1.0", "1e0", "10E-1", "0.0", "-0.0", "1E+0", "0e5", "2e2", "1e-400", "1.5", "-2.5e-3",
      "256", "1000", "-1", "-255", "4294967296", "18446744073709551615", "18446744073709551616",
      "99999999999999999999999", "-9223372036854775808", "-9223372036854775809", "-99999999999999999999999",
      "\"7\"", "\"\\u0037,]\\\"\"", "\"\"", "true", "false", "null", "[]", "[1, 2]", "{}", "{\"a\" : [1]}",
  };
  if (odds == 0 || random() % odds != 0) return std::to_string(random() % 256);
  return kForms[random() % std::size(kForms)];
}

std::string random_array(std::mt19937& random) {
  const unsigned odds = std::array<unsigned, 3>{0, 8, 40}[random() % 3];
  std::string text = "[" + random_space(random);
  const size_t count = random() % 40;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += random_space(random) + "," + random_space(random);
    text += random_element(random, odds);
  }
  return text + random_space(random) + "]";
}

std::string random_member(std::mt19937& random, const std::string& key, const std::string& value) {
  return key + random_space(random) + ":" + random_space(random) + value;
}

// A write_bytes body with its members in any order, other and repeated members among them.
std::string random_body(std::mt19937& random) {
  static const char* const kOtherBytes[] = {"\"AQI=\"", "null", "7", "{\"0\":1}", "true", "[]"};
  auto bytes_value = [&]() -> std::string {
    return random() % 10 == 0 ? kOtherBytes[random() % std::size(kOtherBytes)] : random_array(random);
  };
  std::vector<std::string> members;
  if (random() % 12 != 0) members.push_back(random_member(random, "\"path\"", random() % 10 ? "\"/tmp/p\"" : "7"));
  if (random() % 12 != 0) members.push_back(random_member(random, random() % 6 ? "\"bytes\"" : "\"b\\u0079tes\"", bytes_value()));
  if (random() % 4 == 0) members.push_back(random_member(random, "\"bytes\"", bytes_value()));
  if (random() % 3 == 0) members.push_back(random_member(random, "\"extra\"", "{ \"bytes\" : [ 9 ] , \"n\" : -1.5e3 }"));
  if (random() % 5 == 0) members.push_back(random_member(random, "\"Bytes\"", "[1]"));
  std::shuffle(members.begin(), members.end(), random);
  std::string text = random_space(random) + "{" + random_space(random);
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) text += random_space(random) + "," + random_space(random);
    text += members[i];
  }
  return text + random_space(random) + "}" + random_space(random);
}

// Random bodies and arrays, white space in every place and every element form, read from
// the text and from the tree: the same path, the same bytes, the same refusal.
TEST(ByteArrayReader, AgreesWithTheTreeReaderOnRandomBodies) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 6000; ++round) {
    const std::string body = random_body(random);
    ASSERT_EQ(text_reading(body), tree_reading(body)) << body;

    const std::string array = random_space(random) + random_array(random) + random_space(random);
    ASSERT_EQ(outcome(read_byte_array_text(array)), outcome(read_byte_array(Json::parse(array)))) << array;
  }
}

TEST(ByteArrayReader, ReadsWhatTheWriterWrote) {
  std::vector<uint8_t> bytes(100000);
  std::mt19937 random(11);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  auto read = read_byte_array_text(byte_array_json(bytes.data(), bytes.size()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, bytes);
}

TEST(InvokeTool, ReadsLargeArgumentsFromStandardInput) {
  if (testing::invoke_tool().empty()) GTEST_SKIP() << "velmora-invoke is not built";
  testing::TempFolder dir;
  std::vector<uint8_t> bytes(3 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 7);
  const std::string target = dir / "out.bin";
  const std::string body = R"({"path":)" + Json(target).dump() + R"(,"bytes":)" +
                           byte_array_json(bytes.data(), bytes.size()) + "}";
  testing::write_file(dir / "body.json", body);

  const auto written = testing::run_invoke("write_bytes", "-", {}, dir / "body.json");
  EXPECT_EQ(written.exit_code, 0) << written.out;
  EXPECT_EQ(written.out, "null");
  const std::string content = testing::read_file(target);
  EXPECT_TRUE(content == std::string(bytes.begin(), bytes.end()));

  testing::write_file(dir / "bad.json", "{\"path\":");
  EXPECT_EQ(testing::run_invoke("write_bytes", "-", {}, dir / "bad.json").exit_code, 2);
}

// JSON holds no NUL byte: text after one is neither white space nor past the end of the body.
TEST(InvokeTool, RefusesABodyHoldingANulByte) {
  if (testing::invoke_tool().empty()) GTEST_SKIP() << "velmora-invoke is not built";
  const struct {
    std::string tail;
    bool taken;
  } cases[] = {
      {"", true},
      {" \n\t\r ", true},
      {std::string("\0{garbage", 9), false},
      {std::string("\0", 1), false},
      {std::string(" \0 \n", 4), false},
  };
  for (const auto& c : cases) {
    testing::TempFolder dir;
    const std::string target = dir / "out.bin";
    testing::write_file(dir / "body.json", R"({"path":)" + Json(target).dump() + R"(,"bytes":[1]})" + c.tail);
    const auto run = testing::run_invoke("write_bytes", "-", {}, dir / "body.json");
    const std::string label = Json(c.tail).dump();
    if (c.taken) {
      EXPECT_EQ(run.exit_code, 0) << label << " " << run.out;
      EXPECT_EQ(testing::read_file(target), "\x01") << label;
    } else {
      EXPECT_EQ(run.exit_code, 2) << label << " " << run.out;
      EXPECT_FALSE(std::filesystem::exists(target)) << label;
    }
  }
}

}  // namespace
}  // namespace velmora
