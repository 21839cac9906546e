// Every command that walks down from a folder the page gives, given a folder that holds the web
// view's profile (as the program's data folder does), directly or through a link: inside it the
// profile is as if it were not there. Each answer is the one the same folder gives without the
// profile, nothing of it is listed, counted, opened, moved or named, and nothing in it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compress/command_calls.h"
#include "compress/fixtures.h"
#include "folder_snapshot.h"
#include "fs_call.h"
#include "host/dispatcher.h"
#include "touch_watch.h"

namespace velmora::shell {
namespace {

namespace fs = std::filesystem;

// The data folder holds the profile's two halves (here one at its top and one in its temp
// folder, so that the temp folder's own walks pass one too), each with photos, views and an
// index; the data folder's album holds a real photo and links into the profile, and one more
// link leads to the profile itself. "outside/to_data" is a link to the data folder.
struct DataFolder {
  fixtures::TempFolder tmp;
  std::string root = fs::canonical(tmp.path()).string();
  std::string data = root + "/data", temp = data + "/__brindle_temp";
  std::vector<std::string> halves{data + "/webview", temp + "/webview"};
  DeniedPlaces denied{halves};
  FsService files{FileScope(testing::builtin_patterns(),
                            AppFolders{root + "/config", data, data, root + "/cache", data + "/logs"}),
                  denied};
  CommandTable commands = make_command_table(denied);

  explicit DataFolder(bool with_profile) {
    fixtures::write_jpeg(data + "/A/real.jpg", 60, 40);
    fs::create_directories(temp);
    if (with_profile) {
      for (const std::string& half : halves) {
        fixtures::write_jpeg(half + "/Planted/secret.jpg", 60, 40);
        fixtures::write_jpeg(half + "/SecretAlbum/secretphoto.jpg", 60, 40);
        fixtures::write_file(half + "/A/x_view.webp", "view");
        fixtures::write_file(half + "/_dims.json", "{}");
      }
    }
    fs::create_symlink(data + "/webview/SecretAlbum/secretphoto.jpg", data + "/A/link.jpg");
    fs::create_symlink(data + "/webview/none.jpg", data + "/A/ghost.jpg");
    fs::create_symlink("../webview/Planted/secret.jpg", data + "/A/rel.jpg");
    fs::create_directory_symlink(data + "/webview", data + "/L");
    fs::create_directories(root + "/outside");
    fs::create_directory_symlink(data, root + "/outside/to_data");
  }
  std::string call(const std::string& command, const Json& args) {
    if (command.starts_with("plugin:fs|")) {
      // The listing's names only, in byte order.
      const Answer answer = testing::fs_call(files, command.substr(10), args);
      if (!answer.ok) return answer.text;
      std::vector<std::string> names;
      for (const auto& entry : Json::parse(answer.text)) names.push_back(entry["name"]);
      std::sort(names.begin(), names.end());
      return Json(names).dump();
    }
    const fixtures::CallOutcome outcome = fixtures::call_through(commands, command, args);
    return answer_text(outcome.answer);
  }
};

std::vector<std::string> sorted_array(const std::string& text) {
  std::vector<std::string> items = Json::parse(text);
  std::sort(items.begin(), items.end());
  return items;
}

std::vector<std::string> move_log_entries(const std::string& folder) {
  std::istringstream log(fixtures::read_file(folder + "/move-log.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
  return lines;
}

TEST(ProfileBelowAFolder, EveryWalkDownFromTheFolderPassesItBy) {
  const Json entries = Json::parse(R"([["webview","webview/Planted/secret","secret.jpg"],
    ["webview","webview/SecretAlbum/secretphoto","secretphoto.jpg"],["L","L/Planted/secret","secret.jpg"],
    ["A","A/link","link.jpg"],["A","A/ghost","ghost.jpg"],["A","A/rel","rel.jpg"],["A","A/real","real.jpg"]])");
  const std::string missing = R"(["webview/Planted/secret","webview/SecretAlbum/secretphoto","L/Planted/secret","A/link","A/ghost","A/rel"])";
  for (const bool with_profile : {true, false}) {
    for (const char* way : {"data", "outside/to_data"}) {
      DataFolder d(with_profile);
      const std::string folder = d.root + "/" + way;
      const std::string label = std::string(with_profile ? "with the profile, " : "without it, ") + way;
      using Snapshot = std::map<std::string, std::string>;
      const Snapshot profile_before = with_profile ? test_files::snapshot(d.data + "/webview") : Snapshot{};
      const Snapshot temp_half_before = with_profile ? test_files::snapshot(d.temp + "/webview") : Snapshot{};
      std::optional<test_files::TouchWatch> watch;
      if (with_profile) watch.emplace(d.halves);

      const struct {
        const char* command;
        Json args;
        std::string answer;
        bool unordered = false;  // a listing in the file system's order
      } cases[] = {
          {"scan_albums", {{"folder", folder}}, R"({"albums":[{"album":"A","count":1}],"total":1,"has_temp":true,"conflicts":[]})"},
          {"list_temp_previews", {{"folder", folder}}, "[]"},
          {"compress_event", {{"folder", folder}, {"thumbW", 20}, {"thumbQ", 74}, {"viewW", 50}, {"viewQ", 83}},
           R"({"relpaths":["A/real_thumb.webp","A/real_view.webp","_dims.json"],"total":1})"},
          {"list_temp_previews", {{"folder", folder}}, R"(["A/real_thumb.webp","A/real_view.webp","_dims.json"])", true},
          {"compress_cover", {{"folder", folder}, {"srcPath", folder + "/A/real.jpg"}}, R"("cover.webp")"},
          {"preview_move", {{"folder", folder}, {"entries", entries}},
           R"({"plan":[{"album":"A","count":1}],"total_found":1,"missing":)" + missing + "}"},
          {"move_deleted", {{"folder", folder}, {"entries", entries}, {"dryRun", true}},
           R"({"moved":1,"skipped":6,"errors":0,"dry_run":true,"log_path":null})"},
          {"move_deleted", {{"folder", folder}, {"entries", entries}, {"dryRun", false}},
           R"({"moved":1,"skipped":6,"errors":0,"dry_run":false,"log_path":)" + Json(folder + "/move-log.txt").dump() + "}"},
          {"plugin:fs|read_dir", {{"path", folder}}, R"(["A","L","__brindle_temp","move-log.txt"])"},
          {"plugin:fs|read_dir", {{"path", folder + "/__brindle_temp"}}, R"(["A","_dims.json","cover.webp"])"},
          // The one folder that holds the profile cannot go whole: all of it but the profile does.
          {"delete_temp", {{"folder", folder}}, with_profile ? "Directory not empty (os error 39)" : "null"},
      };
      for (const auto& c : cases) {
        const std::string answer = d.call(c.command, c.args);
        if (c.unordered) {
          EXPECT_EQ(sorted_array(answer), sorted_array(c.answer)) << label << ": " << c.command;
        } else {
          EXPECT_EQ(answer, c.answer) << label << ": " << c.command;
        }
      }
      std::vector<std::string> log = {"SKIP (not found): webview/Planted/secret", "SKIP (not found): webview/SecretAlbum/secretphoto",
                                       "SKIP (not found): L/Planted/secret",      "SKIP (not found): A/link",
                                       "SKIP (not found): A/ghost",               "SKIP (not found): A/rel",
                                       "MOVED: " + folder + "/A/real.jpg -> " + folder + "/A/deleted/real.jpg"};
      EXPECT_EQ(move_log_entries(folder), log) << label;
      if (with_profile) {
        EXPECT_EQ(watch->touched(), std::vector<std::string>{}) << label;
        EXPECT_EQ(test_files::snapshot(d.data + "/webview"), profile_before) << label;
        EXPECT_EQ(test_files::snapshot(d.temp + "/webview"), temp_half_before) << label;
        EXPECT_EQ(test_files::snapshot(d.temp).size(), temp_half_before.size() + 1) << label << ": only the profile's half is left";
      } else {
        EXPECT_FALSE(fs::exists(d.temp)) << label;
      }
    }
  }
}

}  // namespace
}  // namespace velmora::shell
