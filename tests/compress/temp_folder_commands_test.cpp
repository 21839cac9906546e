#include "compress/temp_folder_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "platform/os_error.h"
#include "unprivileged.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

TEST(ListTempPreviews, WithoutTempFolderIsEmpty) {
  TempFolder tmp;
  fixtures::write_file(tmp / "Album/x_thumb.webp", "x");  // outside the temp folder
  const auto outcome = fixtures::call_command("list_temp_previews", Json{{"folder", tmp.path()}});
  EXPECT_TRUE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, "[]");

  fixtures::write_file(tmp / "__brindle_temp", "a file, not a folder");
  EXPECT_EQ(fixtures::call_command("list_temp_previews", Json{{"folder", tmp.path()}}).answer.text, "[]");
}

TEST(ListTempPreviews, ListsWebpFilesAndTheIndexAtAnyDepthInWalkOrder) {
  TempFolder tmp;
  const std::string temp = tmp / "__brindle_temp";
  for (const char* rel : {"Beach/IMG_1_thumb.webp", "Beach/IMG_1_view.webp", "cover.webp", "_dims.json",
                          "Day 1/Sub/x_thumb.webp", "Day 1/Sub/_dims.json", "notes.txt", "X.WEBP",
                          "Beach/_dims.json.bak", "webp", "a.webp.tmp"}) {
    fixtures::write_file(temp + "/" + rel, "x");
  }
  fs::create_directory(temp + "/folder.webp");  // a folder is not a file
  TempFolder outside;
  fixtures::write_file(outside / "far.webp", "x");
  fs::create_directory_symlink(outside.path(), temp + "/linked");

  std::vector<std::string> walk_order;
  for (const auto& entry : fs::recursive_directory_iterator(temp)) {
    const std::string rel = fs::relative(entry.path(), temp).string();
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && (name.ends_with(".webp") || name == "_dims.json")) walk_order.push_back(rel);
  }

  const auto outcome = fixtures::call_command("list_temp_previews", Json{{"folder", tmp.path()}});
  ASSERT_TRUE(outcome.answer.ok);
  const Json listed = Json::parse(outcome.answer.text);
  EXPECT_THAT(listed.get<std::vector<std::string>>(),
              UnorderedElementsAre("Beach/IMG_1_thumb.webp", "Beach/IMG_1_view.webp", "cover.webp", "_dims.json",
                                   "Day 1/Sub/x_thumb.webp", "Day 1/Sub/_dims.json"));
  EXPECT_EQ(listed, Json(walk_order));
}

TEST(DeleteTemp, RemovesTheWholeTempFolderAndNothingElse) {
  TempFolder tmp;
  fixtures::write_file(tmp / "__brindle_temp/Album/deep/x_thumb.webp", "x");
  fixtures::write_file(tmp / "__brindle_temp/_dims.json", "{}");
  fixtures::write_file(tmp / "Album/x.jpg", "original");

  const auto outcome = fixtures::call_command("delete_temp", Json{{"folder", tmp.path()}});
  EXPECT_TRUE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, "null");
  EXPECT_FALSE(fs::exists(tmp / "__brindle_temp"));
  EXPECT_EQ(fixtures::read_file(tmp / "Album/x.jpg"), "original");
}

TEST(DeleteTemp, NothingToRemoveIsSuccess) {
  TempFolder tmp;
  fixtures::write_file(tmp / "Album/x.jpg", "original");
  EXPECT_EQ(fixtures::call_command("delete_temp", Json{{"folder", tmp.path()}}).answer.text, "null");
  EXPECT_EQ(fixtures::call_command("delete_temp", Json{{"folder", tmp / "missing"}}).answer.text, "null");

  fixtures::write_file(tmp / "__brindle_temp", "a file of that name");
  EXPECT_EQ(fixtures::call_command("delete_temp", Json{{"folder", tmp.path()}}).answer.text, "null");
  EXPECT_EQ(fixtures::read_file(tmp / "__brindle_temp"), "a file of that name");
}

TEST(DeleteTemp, TempFolderThatIsALinkLosesTheLinkNotTheTarget) {
  TempFolder outside;
  fixtures::write_file(outside / "precious.jpg", "keep me");
  TempFolder tmp;
  fs::create_directory_symlink(outside.path(), tmp / "__brindle_temp");

  EXPECT_EQ(fixtures::call_command("delete_temp", Json{{"folder", tmp.path()}}).answer.text, "null");
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "__brindle_temp")));
  EXPECT_EQ(fixtures::read_file(outside / "precious.jpg"), "keep me");
}

TEST(DeleteTemp, FailureAnswersTheSystemTextAndKeepsWhatCouldNotGo) {
  TempFolder tmp;
  ::chmod(tmp.path().c_str(), 0777);
  fixtures::write_file(tmp / "__brindle_temp/Stuck/x_thumb.webp", "x");
  ::chmod((tmp / "__brindle_temp").c_str(), 0777);
  ::chmod((tmp / "__brindle_temp/Stuck").c_str(), 0555);  // its file cannot be unlinked

  const auto answer = fixtures::run_unprivileged([&] {
    Status removed = delete_temp(tmp.path(), DeniedPlaces{});
    return removed ? std::string("removed") : removed.error();
  });
  if (!answer) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(*answer, os_error_text(EACCES));
  EXPECT_TRUE(fs::exists(tmp / "__brindle_temp/Stuck/x_thumb.webp"));
}

TEST(TempFolderCommands, ArgumentErrors) {
  for (const char* command : {"list_temp_previews", "delete_temp"}) {
    const auto outcome = fixtures::call_command(command, Json{{"folder", nullptr}});
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_EQ(outcome.answer.text,
              std::string("invalid args `folder` for command `") + command + "`: invalid type: null, expected a string");
  }
}

}  // namespace
}  // namespace velmora
