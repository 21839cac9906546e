// The scan, the temp-folder commands, the job and the covers never reach the web view's profile:
// not through the folder or the source the page gives, nor through a link in an album.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "folder_snapshot.h"
#include "host/given_paths.h"
#include "platform/os_error.h"
#include "touch_watch.h"
#include "web_view_profile_places.h"
#include "working_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test_files::snapshot;

const std::string kRefused(kProfileRefusalText);

Json job_args(const std::string& folder) {
  return Json{{"folder", folder}, {"thumbW", 20}, {"thumbQ", 74}, {"viewW", 50}, {"viewQ", 83}};
}

// Each half holds what the commands would read, list, make or remove: an originals folder with a
// photo and a temp folder of an earlier run, and a cover's source. An originals folder outside
// holds links into the profile beside a real photo; another one's temp folder and reserved
// folder are links into it.
struct ProfileFolders {
  fixtures::TempFolder tmp;
  test_files::ProfilePlaces p{tmp.path()};
  std::string originals = p.outside + "/originals", linked_temp = p.outside + "/linked_temp";

  ProfileFolders() {
    for (const std::string& half : {p.profile, p.profile_cache}) {
      fixtures::write_jpeg(half + "/originals/A/p.jpg", 60, 40);
      fixtures::write_file(half + "/originals/__brindle_temp/A/p_thumb.webp", "thumb");
      fixtures::write_file(half + "/originals/__brindle_temp/_dims.json", "{}");
      fixtures::write_jpeg(half + "/cover.jpg", 60, 40);
    }
    // Reached through the profile and out again.
    fixtures::write_jpeg(p.data + "/originals/A/b.jpg", 60, 40);
    fixtures::write_jpeg(p.data + "/cover.jpg", 60, 40);
    fixtures::write_jpeg(originals + "/A/a.jpg", 60, 40);
    fs::create_symlink(p.profile + "/originals/A/p.jpg", originals + "/A/x.jpg");
    fs::create_symlink("../../rel_cache/originals/A/p.jpg", originals + "/A/c.jpg");
    fs::create_symlink(p.profile + "/nothing.jpg", originals + "/A/ghost.jpg");
    fixtures::write_jpeg(linked_temp + "/A/a.jpg", 60, 40);
    fs::create_directory_symlink(p.profile + "/originals/__brindle_temp", linked_temp + "/__brindle_temp");
    fs::create_directory_symlink(p.profile + "/originals/A", linked_temp + "/deleted");
  }
  fixtures::CallOutcome call(const std::string& command, const Json& args) const {
    return fixtures::call_command_denying(p.denied, command, args);
  }
};

// The folder or the source, by every way into either half and through the profile and out:
// each command answers its usual form with the refusal, and nothing there is touched.
TEST(WebViewProfile, NoFolderOrSourceFromThePageReachesIt) {
  ProfileFolders f;
  const test_files::WorkingFolder cwd(f.p.outside);
  const std::vector<std::string> folders = f.p.ways_into("originals"), sources = f.p.ways_into("cover.jpg");
  const std::string outside_photo = f.originals + "/A/a.jpg";

  const struct {
    const char* command;
    const std::vector<std::string>& ways;
    std::function<Json(const std::string&)> args;
    std::function<std::string(const std::string&)> answer;
  } cases[] = {
      {"scan_albums", folders, [](auto& way) { return Json{{"folder", way}}; }, [](auto&) { return kRefused; }},
      {"list_temp_previews", folders, [](auto& way) { return Json{{"folder", way}}; }, [](auto&) { return "[]"; }},
      {"delete_temp", folders, [](auto& way) { return Json{{"folder", way}}; }, [](auto&) { return kRefused; }},
      {"compress_event", folders, job_args, [](auto&) { return kRefused; }},
      {"compress_cover", folders, [&](auto& way) { return Json{{"folder", way}, {"srcPath", outside_photo}}; },
       [](auto&) { return kRefused; }},
      {"compress_cover", sources, [&](auto& way) { return Json{{"folder", f.originals}, {"srcPath", way}}; },
       [](auto& way) { return way + ": " + kRefused; }},
      {"compress_cover_temp", sources, [](auto& way) { return Json{{"srcPath", way}}; },
       [](auto& way) { return way + ": " + kRefused; }},
  };
  const auto before = snapshot(f.p.root);
  test_files::TouchWatch watch({f.p.profile, f.p.profile_cache});
  for (const auto& c : cases) {
    for (const std::string& way : c.ways) {
      const auto outcome = f.call(c.command, c.args(way));
      EXPECT_EQ(answer_text(outcome.answer), c.answer(way)) << c.command << " " << way;
      EXPECT_TRUE(outcome.events.empty()) << c.command << " " << way;
    }
  }
  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  // A refused source makes nothing, not even the temp folder it would have been written to.
  EXPECT_EQ(snapshot(f.p.root), before);
}

// Links in an album that lead into the profile lead nowhere, whether their target is there or
// not: they are not counted and the job never opens them. A temp or reserved folder that is such
// a link is no folder to the scan; making the temp folder in its place fails as it does for any
// link that leads nowhere, and removing the temp folder leaves it.
TEST(WebViewProfile, LinksInTheFolderNeverLeadThere) {
  ProfileFolders f;
  const auto before = snapshot(f.p.data);
  const auto before_cache = snapshot(f.p.cache);
  test_files::TouchWatch watch({f.p.profile, f.p.profile_cache});
  const struct {
    const char* command;
    Json args;
    std::string answer;
  } cases[] = {
      {"scan_albums", {{"folder", f.originals}},
       R"({"albums":[{"album":"A","count":1}],"total":1,"has_temp":false,"conflicts":[]})"},
      {"compress_event", job_args(f.originals), R"({"relpaths":["A/a_thumb.webp","A/a_view.webp","_dims.json"],"total":1})"},
      {"scan_albums", {{"folder", f.linked_temp}},
       R"({"albums":[{"album":"A","count":1}],"total":1,"has_temp":false,"conflicts":[]})"},
      {"list_temp_previews", {{"folder", f.linked_temp}}, "[]"},
      {"compress_event", job_args(f.linked_temp), os_error_text(EEXIST)},
      {"compress_cover", {{"folder", f.linked_temp}, {"srcPath", f.linked_temp + "/A/a.jpg"}}, os_error_text(EEXIST)},
      {"delete_temp", {{"folder", f.linked_temp}}, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_text(f.call(c.command, c.args).answer), c.answer) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  EXPECT_EQ(snapshot(f.p.data), before);
  EXPECT_EQ(snapshot(f.p.cache), before_cache);
  EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(f.originals + "/__brindle_temp/A/a_view.webp"));
  EXPECT_TRUE(fs::is_symlink(f.linked_temp + "/__brindle_temp"));
}

// Folders whose text names the profile but whose links lead elsewhere, and folders beside it,
// are taken as before: scanned, compressed, listed, given a cover and emptied.
TEST(WebViewProfile, FoldersOutsideItAreTakenAsBefore) {
  ProfileFolders f;
  const std::string decoy = f.p.outside + "/decoy";
  fixtures::write_jpeg(decoy + "/webview/originals/A/d.jpg", 60, 40);
  fs::create_directory_symlink(decoy + "/sub", f.p.data + "/to_decoy");
  fs::create_directories(decoy + "/sub");
  fixtures::write_jpeg(f.p.data + "/webviewer/A/d.jpg", 60, 40);
  fixtures::write_jpeg(f.p.cache + "/originals/A/d.jpg", 60, 40);
  fixtures::write_jpeg(f.p.outside + "/elsewhere/e.jpg", 60, 40);
  fixtures::write_jpeg(f.p.outside + "/linked/A/d.jpg", 60, 40);
  fs::create_symlink(f.p.outside + "/elsewhere/e.jpg", f.p.outside + "/linked/A/e.jpg");
  const test_files::WorkingFolder cwd(f.p.outside);

  const std::string folders[] = {f.p.data + "/to_decoy/../webview/originals", f.p.data + "/webviewer",
                                 f.p.cache + "/originals", "linked"};
  for (const std::string& folder : folders) {
    const fixtures::CallOutcome first = f.call("compress_event", job_args(folder));
    ASSERT_TRUE(first.answer.ok) << folder << ": " << first.answer.text;
    const Json relpaths = Json::parse(first.answer.text)["relpaths"];
    EXPECT_EQ(relpaths.front(), "A/d_thumb.webp") << folder;
    EXPECT_EQ(first.events.size(), relpaths.size() / 2) << folder;
    EXPECT_EQ(answer_text(f.call("compress_cover", {{"folder", folder}, {"srcPath", folder + "/A/d.jpg"}}).answer),
              "\"cover.webp\"")
        << folder;
    const Json listed = Json::parse(answer_text(f.call("list_temp_previews", {{"folder", folder}}).answer));
    EXPECT_EQ(listed.size(), relpaths.size() + 1) << folder;  // and the cover
    const Json scan = Json::parse(answer_text(f.call("scan_albums", {{"folder", folder}}).answer));
    EXPECT_EQ(scan["total"], relpaths.size() / 2) << folder;
    EXPECT_EQ(scan["has_temp"], true) << folder;
    EXPECT_EQ(answer_text(f.call("delete_temp", {{"folder", folder}}).answer), "null") << folder;
    EXPECT_FALSE(fs::exists(folder + "/__brindle_temp")) << folder;
  }
  EXPECT_EQ(Json::parse(answer_text(f.call("scan_albums", {{"folder", "linked"}}).answer))["total"], 2);
  EXPECT_FALSE(fs::exists(f.p.profile + "/originals/cover.webp"));
}

}  // namespace
}  // namespace velmora
