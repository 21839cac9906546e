#include "compress/dims_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "host/json.h"
#include "platform/os_error.h"

namespace velmora {
namespace fs = std::filesystem;
namespace {

TEST(DimsIndex, EmptyIsAnEmptyObject) { EXPECT_EQ(dims_index_json({}), "{}"); }

TEST(DimsIndex, KeysInByteOrderCompactNoWhiteSpace) {
  const DimsIndex index = {{"b", {1, 2}},         {"a/x", {400, 267}}, {"a", {3, 4}},
                           {"B/x", {5, 6}},       {"\xc3\xa9", {7, 8}}, {"a b", {9, 10}},
                           {"a/x/y", {11, 12}}};
  EXPECT_EQ(dims_index_json(index),
            R"({"B/x":[5,6],"a":[3,4],"a b":[9,10],"a/x":[400,267],"a/x/y":[11,12],"b":[1,2],"é":[7,8]})");
}

TEST(DimsIndex, KeysAreEscapedAsJsonStrings) {
  struct Case {
    std::string key;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nfeed\ttab\rcr", R"("line\nfeed\ttab\rcr")"},
      {std::string("bell\x07" "esc\x1b" "nul") + '\0', R"("bell\u0007esc\u001bnul\u0000")"},
      {"\x08\x0c", R"("\b\f")"},
      {"slash/and\x7f", "\"slash/and\x7f\""},
      {"Caf\xc3\xa9 \xf0\x9f\x93\xb7", "\"Caf\xc3\xa9 \xf0\x9f\x93\xb7\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dims_index_json({{c.key, {1, 1}}}), "{" + c.written + ":[1,1]}") << c.written;
    EXPECT_EQ(Json::parse(dims_index_json({{c.key, {1, 1}}})).begin().key(), c.key) << c.written;
  }
}

TEST(DimsIndex, WriteReplacesTheWholeFile) {
  fixtures::TempFolder tmp;
  const std::string path = tmp / "_dims.json";
  fixtures::write_file(path, std::string(500, 'x'));
  Result<Fd> folder = open_path(tmp.path(), OpenMode::folder);
  ASSERT_TRUE(folder);
  ASSERT_TRUE(write_dims_index(*folder, {{"A/x", {400, 267}}}));
  EXPECT_EQ(fixtures::read_file(path), R"({"A/x":[400,267]})");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(DimsIndex, FailedWriteLeavesNoFreshFile) {
  fixtures::TempFolder tmp;
  fixtures::write_file(tmp / "_dims.json/keep", "x");  // a folder with something in it
  Result<Fd> folder = open_path(tmp.path(), OpenMode::folder);
  ASSERT_TRUE(folder);
  Status failed = write_dims_index(*folder, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), os_error_text(EISDIR));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace velmora
