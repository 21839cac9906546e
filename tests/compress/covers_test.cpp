#include "compress/covers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "webp_checks.h"
#include "platform/clock.h"
#include "platform/temp_dir.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
namespace fs = std::filesystem;

using webp_checks::Size;
using webp_checks::webp_file_size;

fixtures::CallOutcome cover(const std::string& folder, const std::string& src) {
  return fixtures::call_command("compress_cover", Json{{"folder", folder}, {"srcPath", src}});
}

TEST(CompressCover, LongerSideAtMost1600Upright) {
  struct Case {
    const char* name;
    uint32_t width, height;
    std::optional<uint16_t> orientation;
    bool png;
    Size expected;
  };
  const std::vector<Case> cases = {
      {"portrait.jpg", 2000, 3000, std::nullopt, false, {1067, 1600}},
      {"stored_turned.jpg", 3000, 2000, 6, false, {1067, 1600}},
      {"small.jpg", 1200, 800, std::nullopt, false, {1200, 800}},
      {"square.jpg", 1600, 1600, std::nullopt, false, {1600, 1600}},
      {"wide.jpg", 1601, 10, std::nullopt, false, {1600, 10}},
      {"line.jpg", 4000, 1, std::nullopt, false, {1600, 1}},
      {"picked.png", 800, 1700, std::nullopt, true, {753, 1600}},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    const std::string src = tmp / c.name;
    if (c.png) {
      fixtures::write_png(src, c.width, c.height, fixtures::gradient(c.width, c.height), {.alpha = true});
    } else {
      fixtures::write_jpeg(src, c.width, c.height, {.orientation = c.orientation});
    }
    const auto outcome = cover(tmp / "originals", src);
    ASSERT_TRUE(outcome.answer.ok) << c.name << ": " << outcome.answer.text;
    EXPECT_EQ(outcome.answer.text, "\"cover.webp\"") << c.name;
    EXPECT_EQ(webp_file_size(tmp / "originals/__brindle_temp/cover.webp"), c.expected) << c.name;
  }
}

TEST(CompressCover, ReplacesAnEarlierCover) {
  TempFolder tmp;
  fixtures::write_file(tmp / "__brindle_temp/cover.webp", std::string(100000, 'x'));
  fixtures::write_jpeg(tmp / "c.jpg", 300, 200);
  ASSERT_TRUE(cover(tmp.path(), tmp / "c.jpg").answer.ok);
  EXPECT_EQ(webp_file_size(tmp / "__brindle_temp/cover.webp"), (Size{300, 200}));
}

TEST(CompressCover, SourceFailuresKeepTheTempFolderAndWriteNoCover) {
  TempFolder tmp;
  fixtures::write_file(tmp / "picked.webp", "RIFF....WEBPVP8 ");
  fixtures::write_file(tmp / "noext", "x");
  struct Case {
    std::string src;
    std::string text;
  };
  const std::vector<Case> cases = {
      {tmp / "picked.webp", tmp / "picked.webp" + ": The image format WebP is not supported"},
      {tmp / "noext", tmp / "noext" + ": The image format could not be determined"},
      {tmp / "gone.jpg", tmp / "gone.jpg" + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const std::string folder = tmp / ("event-" + fs::path(c.src).filename().string());
    const auto outcome = cover(folder, c.src);
    EXPECT_FALSE(outcome.answer.ok) << c.src;
    EXPECT_EQ(outcome.answer.text, c.text);
    EXPECT_TRUE(fs::is_directory(folder + "/__brindle_temp")) << c.src;
    EXPECT_FALSE(fs::exists(folder + "/__brindle_temp/cover.webp")) << c.src;
  }
}

TEST(CompressCover, ArgumentErrorsTouchNothing) {
  TempFolder tmp;
  const std::string folder = tmp / "originals";
  const auto missing_src = fixtures::call_command("compress_cover", Json{{"folder", folder}});
  EXPECT_EQ(missing_src.answer.text,
            "invalid args `srcPath` for command `compress_cover`: command compress_cover missing required key srcPath");
  const auto bad_folder = fixtures::call_command("compress_cover", Json{{"folder", false}, {"srcPath", "x.jpg"}});
  EXPECT_EQ(bad_folder.answer.text,
            "invalid args `folder` for command `compress_cover`: invalid type: boolean `false`, expected a string");
  const auto temp_missing = fixtures::call_command("compress_cover_temp", Json{{"src_path", "x.jpg"}});
  EXPECT_EQ(temp_missing.answer.text,
            "invalid args `srcPath` for command `compress_cover_temp`: command compress_cover_temp missing required key srcPath");
  EXPECT_FALSE(fs::exists(folder));
}

std::set<std::string> cover_folders() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(user_temp_dir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("brindle_cover_", 0) == 0) names.insert(entry.path().string());
  }
  return names;
}

// Removes the base folders a test made in the user's temp folder.
struct CoverFolderCleanup {
  std::set<std::string> before = cover_folders();
  ~CoverFolderCleanup() {
    for (const std::string& path : cover_folders()) {
      if (!before.count(path)) fs::remove_all(path);
    }
  }
};

TEST(CompressCoverTemp, WritesIntoANewBaseFolderNamedByTheClock) {
  CoverFolderCleanup cleanup;
  TempFolder tmp;
  fixtures::write_jpeg(tmp / "c.jpg", 2000, 3000);

  const uint64_t before = unix_time_nanos();
  const auto first = fixtures::call_command("compress_cover_temp", Json{{"srcPath", tmp / "c.jpg"}});
  const auto second = fixtures::call_command("compress_cover_temp", Json{{"srcPath", tmp / "c.jpg"}});
  const uint64_t after = unix_time_nanos();
  ASSERT_TRUE(first.answer.ok) << first.answer.text;
  ASSERT_TRUE(second.answer.ok) << second.answer.text;

  const std::string base_first = Json::parse(first.answer.text).get<std::string>();
  const std::string base_second = Json::parse(second.answer.text).get<std::string>();
  EXPECT_NE(base_first, base_second);
  for (const std::string& base : {base_first, base_second}) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(base, match, std::regex(user_temp_dir() + "/brindle_cover_([1-9][0-9]*)"))) << base;
    const uint64_t nanos = std::stoull(match[1]);
    EXPECT_EQ(nanos % 100, 0u) << base;
    EXPECT_GE(nanos, before);
    EXPECT_LE(nanos, after);
    EXPECT_EQ(webp_file_size(base + "/__brindle_temp/cover.webp"), (Size{1067, 1600}));
    // The shared temp folder is everyone's: the base folder is the user's alone.
    EXPECT_EQ(std::filesystem::status(base).permissions(), std::filesystem::perms::owner_all) << base;
  }
}

TEST(CompressCoverTemp, FailedSourceAnswersItsTextAndLeavesTheBaseFolder) {
  CoverFolderCleanup cleanup;
  TempFolder tmp;
  fixtures::write_file(tmp / "c.gif", "GIF89a");
  const auto outcome = fixtures::call_command("compress_cover_temp", Json{{"srcPath", tmp / "c.gif"}});
  EXPECT_FALSE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, tmp / "c.gif" + ": The image format Gif is not supported");
  std::vector<std::string> made;
  for (const std::string& path : cover_folders()) {
    if (!cleanup.before.count(path)) made.push_back(path);
  }
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(fs::is_directory(made[0] + "/__brindle_temp"));
  EXPECT_TRUE(fs::is_empty(made[0] + "/__brindle_temp"));
}

}  // namespace
}  // namespace velmora
