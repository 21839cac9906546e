// Byte arrays as JSON text: the fast writer against the plain one, the text reader of
// write_bytes against the tree reader, and a large body through the tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "host/args.h"
#include "host/byte_array_json.h"
#include "host/byte_array_reader.h"
#include "host_test_support.h"

namespace velmora {
namespace {

std::string outcome(const Result<std::vector<uint8_t>>& r) {
  return r ? "ok:" + byte_array_json_plain(r->data(), r->size()) : "error:" + r.error();
}

std::string outcome(const Result<std::string>& r) { return r ? "ok:" + *r : "error:" + r.error(); }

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

// The text reader must answer exactly as the tree reader does, for the path read first and
// for the byte array.
TEST(ByteArrayReader, AnswersAsTheTreeReader) {
  const char* bodies[] = {
      R"({"path":"/p","bytes":[]})",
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
  for (const char* body : bodies) {
    CommandArgs tree;
    tree.value = Json::parse(body);
    CommandArgs text;
    text.json_text = body;
    SplitBody split = split_body_at(text, "bytes");
    EXPECT_EQ(outcome(read_text_arg(split.rest, "write_bytes", "path")),
              outcome(read_text_arg(tree, "write_bytes", "path")))
        << body;
    EXPECT_EQ(outcome(read_byte_array_arg(split, "write_bytes", "bytes")),
              outcome(read_byte_array_arg(tree, "write_bytes", "bytes")))
        << body;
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

}  // namespace
}  // namespace velmora
