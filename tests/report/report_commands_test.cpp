#include <cstdio>
#include <memory>

#include "host/dispatcher.h"
#include "report_test_support.h"

namespace velmora {
namespace {

using report::testing::read_file;
using report::testing::TempFolder;
using report::testing::write_file;
namespace fs = std::filesystem;

Answer call(const std::string& command, const Json& args) {
  return report::testing::call_report_command(DeniedPlaces{}, command, args);
}

TEST(ReportCommandsTest, ParseReportAnswersCompactEntries) {
  TempFolder folder;
  write_file(folder / "r.csv", "album,path,filename\n\"Caf\xC3\xA9 \"\"A\"\"\",Caf\xC3\xA9\\x\ty.jpg,\n");
  const Answer answer = call("parse_report", {{"reportPath", (folder / "r.csv").string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text,
            "[{\"album\":\"Caf\xC3\xA9 \\\"A\\\"\",\"path\":\"Caf\xC3\xA9/x\\ty.jpg\",\"filename\":\"x\\ty.jpg\"}]");
}

TEST(ReportCommandsTest, MoveAnswersCompactResult) {
  TempFolder folder;
  write_file(folder / "A/x.jpg", "x");
  const Json entries = Json::parse(R"([["A","A/x","x.jpg"],{"path":"A/y","album":"A","filename":"y"}])");

  const Answer preview = call("preview_move", {{"folder", folder.str()}, {"entries", entries}});
  ASSERT_TRUE(preview.ok) << preview.text;
  EXPECT_EQ(preview.text, R"({"plan":[{"album":"A","count":1}],"total_found":1,"missing":["A/y"]})");

  const Answer dry = call("move_deleted", {{"folder", folder.str()}, {"entries", entries}, {"dryRun", true}});
  EXPECT_EQ(dry.text, R"({"moved":1,"skipped":1,"errors":0,"dry_run":true,"log_path":null})");

  const Answer real = call("move_deleted", {{"folder", folder.str()}, {"entries", entries}, {"dryRun", false}});
  EXPECT_EQ(real.text, R"({"moved":1,"skipped":1,"errors":0,"dry_run":false,"log_path":)" +
                           Json(folder.str() + "/move-log.txt").dump() + "}");
  EXPECT_EQ(read_file(folder / "A/deleted/x.jpg"), "x");
}

TEST(ReportCommandsTest, ArgumentsAreReadInOrderAndNothingRunsOnAFailure) {
  TempFolder folder;
  write_file(folder / "A/x.jpg", "x");
  const Json good_entries = Json::parse(R"([["A","A/x","x"]])");
  const struct {
    const char* command;
    Json args;
    std::string expected;
  } cases[] = {
      {"parse_report", Json::object(),
       "invalid args `reportPath` for command `parse_report`: command parse_report missing required key reportPath"},
      {"preview_move", {{"entries", 5}},
       "invalid args `folder` for command `preview_move`: command preview_move missing required key folder"},
      {"preview_move", {{"folder", folder.str()}, {"entries", Json::parse(R"([{"album":"a","path":"p"}])")}},
       "invalid args `entries` for command `preview_move`: missing field `filename`"},
      {"preview_move", {{"folder", folder.str() + "/none"}, {"entries", Json::parse(R"([["a","b"]])")}},
       "invalid args `entries` for command `preview_move`: invalid length 2, expected struct Entry with 3 elements"},
      {"move_deleted", {{"folder", folder.str()}, {"entries", good_entries}, {"dryRun", nullptr}},
       "invalid args `dryRun` for command `move_deleted`: invalid type: null, expected a boolean"},
      {"move_deleted", {{"folder", folder.str()}, {"entries", good_entries}, {"dryRun", "true"}},
       "invalid args `dryRun` for command `move_deleted`: invalid type: string \"true\", expected a boolean"},
      {"move_deleted", {{"folder", folder.str()}, {"entries", {1}}, {"dryRun", false}},
       "invalid args `entries` for command `move_deleted`: invalid type: integer `1`, expected struct Entry"},
      {"move_deleted", {{"folder", folder.str() + "/none"}, {"entries", good_entries}, {"dryRun", false}},
       "Original folder not found."},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(answer.text, c.expected) << c.args.dump();
  }
  EXPECT_TRUE(fs::exists(folder / "A/x.jpg"));
  EXPECT_FALSE(fs::exists(folder / "A/deleted"));
  EXPECT_FALSE(fs::exists(folder / "move-log.txt"));
}

// The same commands through the program's own dispatcher and test tool.
TEST(ReportCommandsTest, ThroughTheTestTool) {
  const char* tool = std::getenv("VELMORA_INVOKE");
  if (tool == nullptr || !fs::exists(tool)) GTEST_SKIP() << "VELMORA_INVOKE is not set";
  TempFolder folder;
  write_file(folder / "r.CSV", "\xEF\xBB\xBFpath\r\nA\\x.jpg\r\n");
  const std::string args = Json{{"reportPath", (folder / "r.CSV").string()}}.dump();
  const std::string command = std::string(tool) + " parse_report '" + args + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "[{\"album\":\"A\",\"path\":\"A/x.jpg\",\"filename\":\"x.jpg\"}]\n");
}

// A member given twice in an entry object, as a page can write it into the body's text: the
// entries reader sees both. An argument given twice still takes its last value.
TEST(ReportCommandsTest, AMemberGivenTwiceInAnEntryIsRefused) {
  const char* tool = std::getenv("VELMORA_INVOKE");
  if (tool == nullptr || !fs::exists(tool)) GTEST_SKIP() << "VELMORA_INVOKE is not set";
  TempFolder folder;
  write_file(folder / "A/x.jpg", "x");
  const std::string at = R"({"folder":)" + Json(folder.str()).dump() + ",";
  const std::string found = R"({"plan":[{"album":"A","count":1}],"total_found":1,"missing":[]})";
  const std::string refused = "invalid args `entries` for command `preview_move`: ";
  const struct {
    std::string command;
    std::string body;
    std::string answer;
  } cases[] = {
      {"preview_move", at + R"("entries":[{"album":"a","album":"b"}]})", refused + "duplicate field `album`"},
      {"preview_move", at + R"("entries":[{"album":"a","path":"p","path":"q","filename":"f"}]})",
       refused + "duplicate field `path`"},
      {"preview_move", at + R"("entries":[["A","A/x","x"],{"filename":"f","album":"a","path":"p","filename":"g"}]})",
       refused + "duplicate field `filename`"},
      // The repeat is refused where it comes, before its value is looked at.
      {"move_deleted", at + R"("entries":[{"album":"a","album":7,"path":"p","filename":"f"}],"dryRun":true})",
       "invalid args `entries` for command `move_deleted`: duplicate field `album`"},
      {"preview_move", at + R"("entries":[{"album":1,"album":"a"}]})", refused + "invalid type: integer `1`, expected a string"},
      // Taken: the array form, another member given twice, the argument given twice.
      {"preview_move", at + R"("entries":[["A","A/x","x"]]})", found},
      {"preview_move", at + R"("entries":[{"album":"A","path":"A/x","filename":"x","n":1,"n":{"n":2,"n":3}}]})", found},
      {"preview_move", at + R"("entries":[{"album":"a","album":"b"}],"entries":[["A","A/x","x"]]})", found},
  };
  for (const auto& c : cases) {
    write_file(folder / "body.json", c.body);
    const std::string command = std::string(tool) + " " + c.command + " - < '" + (folder / "body.json").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(out, c.answer + "\n") << c.body;
    EXPECT_EQ(status == 0, c.answer == found) << c.body;
  }
  EXPECT_FALSE(fs::exists(folder / "A/deleted"));
}

}  // namespace
}  // namespace velmora
