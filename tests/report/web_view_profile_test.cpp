// The report reader, the move preview and the move never reach the web view's profile: not
// through the report or the folder the page gives, nor through a photo that is a link into it.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/given_paths.h"
#include "report_test_support.h"
#include "touch_watch.h"
#include "web_view_profile_places.h"
#include "working_folder.h"

namespace velmora::report {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::snapshot;
using testing::write_file;

const std::string kRefused(kProfileRefusalText);

// Each half holds an originals folder with a reported photo and a report; an originals folder
// outside holds a photo beside links into the profile, one of them dangling.
struct ProfileFolders {
  testing::TempFolder tmp;
  test_files::ProfilePlaces p{tmp.path()};
  std::string originals = p.outside + "/originals";

  ProfileFolders() {
    for (const std::string& half : {p.profile, p.profile_cache}) {
      write_file(half + "/originals/A/p.jpg", "profile photo");
      write_file(half + "/report.csv", "album,path,filename\nA,A/p,p.jpg\n");
    }
    // Reached through the profile and out again.
    write_file(p.data + "/originals/A/p.jpg", "beside");
    write_file(p.data + "/report.csv", "album,path,filename\nA,A/p,p.jpg\n");
    write_file(originals + "/A/real.jpg", "real");
    fs::create_symlink(p.profile + "/originals/A/p.jpg", originals + "/A/x.jpg");
    fs::create_symlink("../../rel_cache/originals/A/p.jpg", originals + "/A/c.jpg");
    fs::create_symlink(p.profile + "/nothing.jpg", originals + "/A/ghost.jpg");
  }
  Answer call(const std::string& command, const Json& args) const {
    return testing::call_report_command(p.denied, command, args);
  }
  std::vector<std::string> log_lines() const {
    std::istringstream log(read_file(originals + "/move-log.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    return lines;
  }
};

const Json kEntries = Json::parse(R"([["A","A/p","p.jpg"]])");

// The report or the folder, by every way into either half and through the profile and out:
// each command answers the refusal alone, as its other failures, and nothing there is touched.
TEST(WebViewProfile, NoReportOrFolderFromThePageReachesIt) {
  ProfileFolders f;
  const test_files::WorkingFolder cwd(f.p.outside);
  const std::vector<std::string> reports = f.p.ways_into("report.csv"), folders = f.p.ways_into("originals");

  const auto before = snapshot(f.p.root);
  test_files::TouchWatch watch({f.p.profile, f.p.profile_cache});
  for (const std::string& report : reports) {
    EXPECT_EQ(answer_text(f.call("parse_report", {{"reportPath", report}})), kRefused) << report;
  }
  for (const std::string& folder : folders) {
    EXPECT_EQ(answer_text(f.call("preview_move", {{"folder", folder}, {"entries", kEntries}})), kRefused) << folder;
    for (bool dry_run : {true, false}) {
      const Json args{{"folder", folder}, {"entries", kEntries}, {"dryRun", dry_run}};
      EXPECT_EQ(answer_text(f.call("move_deleted", args)), kRefused) << folder;
    }
  }
  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  EXPECT_EQ(snapshot(f.p.root), before);
}

// A reported photo that is a link into the profile leads nowhere, whether its target is there or
// not: the preview, a dry run and the move all find no photo, and the other photos are moved as
// ever.
TEST(WebViewProfile, APhotoThatLinksThereIsNotFound) {
  ProfileFolders f;
  const Json entries = Json::parse(R"([["A","A/real","f"],["A","A/x","f"],["A","A/ghost","f"],["A","A/c","f"],
                                       ["A","A/missing","f"]])");
  const auto before = snapshot(f.p.data), before_cache = snapshot(f.p.cache);
  test_files::TouchWatch watch({f.p.profile, f.p.profile_cache});

  EXPECT_EQ(answer_text(f.call("preview_move", {{"folder", f.originals}, {"entries", entries}})),
            R"({"plan":[{"album":"A","count":1}],"total_found":1,"missing":["A/x","A/ghost","A/c","A/missing"]})");
  EXPECT_EQ(answer_text(f.call("move_deleted", {{"folder", f.originals}, {"entries", entries}, {"dryRun", true}})),
            R"({"moved":1,"skipped":4,"errors":0,"dry_run":true,"log_path":null})");
  EXPECT_EQ(answer_text(f.call("move_deleted", {{"folder", f.originals}, {"entries", entries}, {"dryRun", false}})),
            R"({"moved":1,"skipped":4,"errors":0,"dry_run":false,"log_path":)" +
                Json(f.originals + "/move-log.txt").dump() + "}");
  EXPECT_EQ(f.log_lines(), (std::vector<std::string>{
                               "MOVED: " + f.originals + "/A/real.jpg -> " + f.originals + "/A/deleted/real.jpg",
                               "SKIP (not found): A/x",
                               "SKIP (not found): A/ghost",
                               "SKIP (not found): A/c",
                               "SKIP (not found): A/missing",
                           }));

  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  EXPECT_EQ(snapshot(f.p.data), before);
  EXPECT_EQ(snapshot(f.p.cache), before_cache);
  for (const char* link : {"x.jpg", "ghost.jpg", "c.jpg"}) EXPECT_TRUE(fs::is_symlink(f.originals + "/A/" + link)) << link;
  EXPECT_EQ(snapshot(f.originals + "/A/deleted"), (std::map<std::string, std::string>{{"real.jpg", "file real"}}));
}

// Reports and folders whose text names the profile but whose links lead elsewhere, and those
// beside it, are read, previewed and moved as before.
TEST(WebViewProfile, ReportsAndFoldersOutsideItAreTakenAsBefore) {
  ProfileFolders f;
  const std::string decoy = f.p.outside + "/decoy";
  fs::create_directories(decoy + "/sub");
  fs::create_directory_symlink(decoy + "/sub", f.p.data + "/to_decoy");
  const std::string through_decoy = f.p.data + "/to_decoy/../webview";
  for (const std::string& place : {decoy + "/webview", f.p.data + "/webviewer", f.p.cache}) {
    write_file(place + "/originals/A/p.jpg", "photo");
    write_file(place + "/report.csv", "album,path,filename\nA,A/p,p.jpg\n");
  }
  const test_files::WorkingFolder cwd(f.p.outside);
  for (const std::string& place : {through_decoy, f.p.data + "/webviewer", f.p.cache, std::string("decoy/webview")}) {
    EXPECT_EQ(answer_text(f.call("parse_report", {{"reportPath", place + "/report.csv"}})),
              R"([{"album":"A","path":"A/p","filename":"p.jpg"}])")
        << place;
    const std::string folder = place + "/originals";
    EXPECT_EQ(answer_text(f.call("preview_move", {{"folder", folder}, {"entries", kEntries}})),
              R"({"plan":[{"album":"A","count":1}],"total_found":1,"missing":[]})")
        << place;
    const Answer moved = f.call("move_deleted", {{"folder", folder}, {"entries", kEntries}, {"dryRun", false}});
    EXPECT_EQ(Json::parse(moved.text)["moved"], 1) << place << ": " << moved.text;
    // Back in place for the next way to the same folder.
    fs::rename(folder + "/A/deleted/p.jpg", folder + "/A/p.jpg");
    EXPECT_EQ(read_file(folder + "/A/p.jpg"), "photo") << place;
  }
  EXPECT_EQ(read_file(f.p.profile + "/originals/A/p.jpg"), "profile photo");
}

}  // namespace
}  // namespace velmora::report
