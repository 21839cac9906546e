// The compression command through the program's own dispatcher, as the test tool runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "host/json.h"

namespace velmora {
namespace {

using fixtures::TempFolder;

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::vector<std::string> err_lines;
};

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `before` runs in the same shell first (a limit to set, for example).
ToolRun run_tool(const TempFolder& scratch, const std::string& command, const Json& args,
                 const std::string& before = "") {
  const std::string err_path = scratch / "stderr.txt";
  const std::string line = before + shell_quoted(std::getenv("VELMORA_INVOKE")) + " " + command + " " +
                           shell_quoted(args.dump()) + " 2>" + shell_quoted(err_path);
  ToolRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream err(fixtures::read_file(err_path));
  for (std::string l; std::getline(err, l);) run.err_lines.push_back(l);
  return run;
}

class CompressThroughTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VELMORA_INVOKE")) GTEST_SKIP() << "VELMORA_INVOKE is not set (run through ctest)";
  }
};

TEST_F(CompressThroughTool, AnswerOnStdoutAndOneEventLinePerPhoto) {
  TempFolder tmp;
  TempFolder scratch;
  fixtures::write_jpeg(tmp / "B/2.jpg", 50, 40);
  fixtures::write_jpeg(tmp / "B/1.jpg", 40, 50);
  fixtures::write_jpeg(tmp / "top.jpg", 20, 20);
  const Json args = {{"folder", tmp.path()}, {"thumbW", 400}, {"thumbQ", 74}, {"viewW", 1400}, {"viewQ", 83}};

  const ToolRun run = run_tool(scratch, "compress_event", args);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out,
            R"({"relpaths":["B/1_thumb.webp","B/1_view.webp","B/2_thumb.webp","B/2_view.webp","top_thumb.webp",)"
            R"("top_view.webp","_dims.json"],"total":3})"
            "\n");
  EXPECT_EQ(run.err_lines, (std::vector<std::string>{
                               R"({"event":"compress-progress","payload":{"done":1,"total":3,"album":"B"}})",
                               R"({"event":"compress-progress","payload":{"done":2,"total":3,"album":"B"}})",
                               R"({"event":"compress-progress","payload":{"done":3,"total":3,"album":"Photos"}})",
                           }));
}

TEST_F(CompressThroughTool, ArgumentErrorExitsOneAndStartsNoJob) {
  TempFolder tmp;
  TempFolder scratch;
  const std::string folder = tmp / "originals";
  const Json args = {{"folder", folder}, {"thumbW", 400.5}, {"thumbQ", 74}, {"viewW", 1400}, {"viewQ", 83}};
  const ToolRun run = run_tool(scratch, "compress_event", args);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "invalid args `thumbW` for command `compress_event`: invalid type: floating point `400.5`, expected u32\n");
  EXPECT_TRUE(run.err_lines.empty());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// Under a file-size limit (ulimit -f, in blocks of 512 bytes) the write past it fails: the job
// answers the system's text and the tool ends by itself, with the answer's exit code.
TEST_F(CompressThroughTool, AWritePastTheFileSizeLimitIsTheJobsError) {
  TempFolder tmp;
  TempFolder scratch;
  fixtures::write_photo_like_jpeg(tmp / "A/p.jpg", 1600, 1200, {}, 3);
  const Json args = {{"folder", tmp.path()}, {"thumbW", 400}, {"thumbQ", 74}, {"viewW", 1400}, {"viewQ", 83}};
  const ToolRun run = run_tool(scratch, "compress_event", args, "ulimit -f 1; ");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "File too large (os error 27)\n");
  EXPECT_TRUE(run.err_lines.empty());
  // Only what could be written whole is at an output name: nothing of the photo.
  EXPECT_FALSE(std::filesystem::exists(tmp / "__brindle_temp/A/p_thumb.webp"));
}

}  // namespace
}  // namespace velmora
