// The file-system service's scope: every path but the web view's own profile, both halves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "folder_snapshot.h"
#include "fs_call.h"
#include "working_folder.h"
#include "platform/files.h"
#include "shell/app_context.h"
#include "shell/file_scope.h"
#include "shell/services/fs_service.h"
#include "shell/web_view_profile.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

using testing::builtin_patterns;
using testing::fs_call;

struct ScopeFixture {
  testing::TempFolder root;
  AppFolders folders;
  ScopeFixture() {
    const std::string data = (root.path() / "data/io.velmora.desktopapp").string();
    folders = AppFolders{(root.path() / "config/io.velmora.desktopapp").string(), data, data,
                         (root.path() / "cache/io.velmora.desktopapp").string(), data + "/logs"};
    std::filesystem::create_directories(data + "/webview/localstorage");
    std::filesystem::create_directories(folders.cache + "/webview/hsts-storage");
  }
};

// The file service over the fixture's folders, its profile denied.
FsService scoped_service(const ScopeFixture& f) {
  return FsService(FileScope(builtin_patterns(), f.folders), web_view_profile(f.folders).denied());
}

TEST(FileScope, RefusesTheWebViewProfileHoweverItIsWritten) {
  ScopeFixture f;
  const FileScope scope(builtin_patterns(), f.folders);
  const std::string data = f.folders.local_data;
  std::filesystem::create_symlink(data + "/webview", f.root / "shortcut");

  struct Case {
    std::string path;
    bool admitted;
  };
  const Case cases[] = {
      {data + "/webview", false},
      {data + "/webview/localstorage/x.sqlite3", false},
      {data + "//webview/./localstorage", false},
      {data + "/logs/../webview/a", false},
      {f.root / "shortcut/localstorage", false},  // through a symbolic link
      {f.folders.cache + "/webview", false},
      {f.folders.cache + "/webview/hsts-storage/HSTS.db", false},
      {f.folders.cache + "/./webview/../webview/x", false},
      {f.folders.cache + "/other.bin", true},
      {data + "/webviewer/a", true},
      {data + "/notes.txt", true},
      {f.folders.config + "/settings.json", true},
      {"/home/someone/Pictures/a.jpg", true},
      {"/", true},
      {"relative/path", false},
      {"", false},
      {data + "/webview/localstorage/x.sqlite3" + std::string(1, '\0') + "/../../../x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.admits(c.path), c.admitted) << c.path;
}

TEST(FileScope, NormalizesAbsolutePaths) {
  EXPECT_EQ(normalize_absolute_path("/a/./b//c/../d/"), "/a/b/d");
  EXPECT_EQ(normalize_absolute_path("/../.."), "/");
}

TEST(FileScope, AppFoldersFollowTheXdgFolders) {
  const AppFolders folders = app_folders("io.velmora.desktopapp");
  EXPECT_TRUE(folders.data.ends_with("/io.velmora.desktopapp")) << folders.data;
  EXPECT_EQ(folders.local_data, folders.data);
  EXPECT_TRUE(folders.config.ends_with("/io.velmora.desktopapp")) << folders.config;
}

TEST(FsService, WorksInsideTheScopeAndRefusesTheProfile) {
  ScopeFixture f;
  FsService service = scoped_service(f);
  const std::string note = f.root / "notes/a.txt";

  EXPECT_EQ(fs_call(service, "mkdir", {{"path", f.root / "notes/deep"}, {"options", {{"recursive", true}}}}).text, "null");
  EXPECT_TRUE(fs_call(service, "write_file", {{"path", note}, {"data", {104, 105}}}).ok);
  EXPECT_EQ(fs_call(service, "read_text_file", {{"path", note}}).text, "\"hi\"");
  EXPECT_EQ(fs_call(service, "read_file", {{"path", note}}).text, "[104,105]");
  EXPECT_EQ(fs_call(service, "exists", {{"path", note}}).text, "true");
  EXPECT_EQ(fs_call(service, "exists", {{"path", f.root / "nothing"}}).text, "false");
  const Answer listing = fs_call(service, "read_dir", {{"path", f.root / "notes"}});
  ASSERT_TRUE(listing.ok);
  const Json entries = Json::parse(listing.text);
  EXPECT_EQ(entries.size(), 2u) << listing.text;

  const std::string secret = f.folders.local_data + "/webview/localstorage/db";
  for (const char* command : {"exists", "read_file", "read_text_file", "read_dir", "mkdir"}) {
    const Answer refused = fs_call(service, command, {{"path", secret}});
    EXPECT_EQ(refused.text, scope_refusal_text(secret)) << command;
  }
  EXPECT_EQ(fs_call(service, "write_file", {{"path", secret}, {"data", Json::array()}}).text, scope_refusal_text(secret));
  EXPECT_FALSE(std::filesystem::exists(secret));

  const Answer missing = fs_call(service, "read_file", {{"path", f.root / "absent"}});
  EXPECT_EQ(missing.text, "read " + (f.root / "absent") + ": No such file or directory (os error 2)");
}

// A NUL byte would cut the path the system opens after the scope judged the whole text: such
// a path names no file, for every command, and nothing is read, made or written.
TEST(FsService, APathHoldingNulNamesNoFile) {
  ScopeFixture f;
  FsService service = scoped_service(f);
  const std::string secret = f.folders.local_data + "/webview/Cookies";
  testing::write_file(secret, "secret");
  const std::string nul(1, '\0');
  const std::string through_nul = secret + nul + "/../../../x";
  const std::string fresh = (f.root / "made") + nul + "/../x";

  const struct {
    const char* command;
    std::string path;
    Json extra;
  } cases[] = {
      {"read_file", through_nul, Json::object()},
      {"read_text_file", through_nul, Json::object()},
      {"read_dir", f.folders.local_data + "/webview" + nul + "/../../x", Json::object()},
      {"exists", through_nul, Json::object()},
      {"mkdir", fresh, {{"options", {{"recursive", true}}}}},
      {"write_file", fresh, {{"data", {1, 2}}}},
  };
  for (const auto& c : cases) {
    Json args = c.extra;
    args["path"] = c.path;
    const Answer answer = fs_call(service, c.command, args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.text, std::string(c.command) + " " + c.path + ": No such file or directory (os error 2)") << c.command;
  }
  EXPECT_EQ(testing::read_file(secret), "secret");
  EXPECT_FALSE(std::filesystem::exists(f.root / "made"));
}

TEST(FsService, RefusesEverythingBeforeItHasAScope) {
  FsService service;
  EXPECT_EQ(fs_call(service, "exists", {{"path", "/tmp"}}).text, scope_refusal_text("/tmp"));
}

// Beside the two halves of the profile, a user folder with links into the data and cache
// folders: a link to a folder inside the data folder, the same as a relative link and through
// a second link, one into the cache folder, dangling links that name profile files, and one
// to an ordinary file of the data folder.
struct LinkFixture : ScopeFixture {
  std::string data, cache, outside;
  LinkFixture() : data(folders.local_data), cache(folders.cache), outside(root / "outside") {
    namespace fs = std::filesystem;
    testing::write_file(data + "/webview/Cookies", "cookie");
    testing::write_file(data + "/notes.txt", "notes");
    testing::write_file(cache + "/webview/hsts-storage/HSTS.db", "hsts");
    fs::create_directories(data + "/logs");
    fs::create_directories(cache + "/sub");
    fs::create_directories(outside);
    fs::create_directory_symlink(data + "/logs", outside + "/to_logs");
    fs::create_directory_symlink("../data/io.velmora.desktopapp/logs", outside + "/rel_logs");
    fs::create_directory_symlink(outside + "/to_logs", outside + "/chain");
    fs::create_directory_symlink(cache + "/sub", outside + "/to_cache_sub");
    fs::create_symlink(data + "/webview/injected.js", outside + "/dangling");
    fs::create_symlink("../cache/io.velmora.desktopapp/webview/injected.bin", outside + "/dangling_cache");
    fs::create_symlink(data + "/notes.txt", outside + "/to_notes");
  }
};

// The system applies ".." after it has followed a link, reads the links of /proc like any
// other, and creates through a dangling link: every such way into the profile is refused,
// for every command, and nothing is read, made or written there.
TEST(FsService, LinksAreResolvedAsTheSystemResolvesThem) {
  LinkFixture f;
  FsService service = scoped_service(f);
  const test_files::WorkingFolder cwd(f.outside);
  const Fd logs(::open((f.data + "/logs").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(logs.valid());
  const std::string via_fd = "/proc/self/fd/" + std::to_string(logs.get());

  // Each names a file or folder of the profile, or a name inside it.
  const std::string into_profile[] = {
      f.outside + "/to_logs/../webview/Cookies",
      f.outside + "/to_logs/../webview",
      f.outside + "/to_logs/../webview/fresh",
      f.outside + "/to_logs/./../webview/fresh/deeper",
      f.outside + "/rel_logs/../webview/Cookies",
      f.outside + "/chain/../webview/Cookies",
      f.outside + "/to_cache_sub/../webview/hsts-storage/HSTS.db",
      f.outside + "/to_cache_sub/../webview/fresh",
      "/proc/self/cwd/../data/io.velmora.desktopapp/webview/Cookies",
      "/proc/self/cwd/to_logs/../webview/fresh",
      via_fd + "/../webview/Cookies",
      via_fd + "/../webview",
      "/proc/self/root" + f.data + "/webview/Cookies",
      "/proc/self/cwd/../outside/chain/../webview/localstorage",
  };
  const auto before = test_files::snapshot(f.root.path());
  for (const std::string& path : into_profile) {
    for (const char* command : {"exists", "read_file", "read_text_file", "read_dir", "mkdir"}) {
      EXPECT_EQ(fs_call(service, command, {{"path", path}}).text, scope_refusal_text(path)) << command << " " << path;
    }
    EXPECT_EQ(fs_call(service, "mkdir", {{"path", path}, {"options", {{"recursive", true}}}}).text,
              scope_refusal_text(path))
        << path;
    EXPECT_EQ(fs_call(service, "write_file", {{"path", path}, {"data", {1, 2}}}).text, scope_refusal_text(path)) << path;
    EXPECT_FALSE(FileScope(builtin_patterns(), f.folders).admits(path)) << path;
  }
  EXPECT_EQ(test_files::snapshot(f.root.path()), before);
}

// A link that leads nowhere names the file it leads to: reading or creating it is judged on
// that file and never creates it. Only the commands that look at the name itself (exists, and
// mkdir, which never follows a link) see the link.
TEST(FsService, ADanglingLinkIsJudgedOnTheFileItNames) {
  LinkFixture f;
  FsService service = scoped_service(f);
  const auto before = test_files::snapshot(f.root.path());
  for (const std::string& link : {f.outside + "/dangling", f.outside + "/dangling_cache"}) {
    for (const char* command : {"read_file", "read_text_file", "read_dir"}) {
      EXPECT_EQ(fs_call(service, command, {{"path", link}}).text, scope_refusal_text(link)) << command << " " << link;
    }
    EXPECT_EQ(fs_call(service, "write_file", {{"path", link}, {"data", {1}}}).text, scope_refusal_text(link)) << link;
    EXPECT_EQ(fs_call(service, "mkdir", {{"path", link}, {"options", {{"recursive", true}}}}).text,
              scope_refusal_text(link))
        << link;
    EXPECT_EQ(fs_call(service, "exists", {{"path", link}}).text, "true") << link;
    EXPECT_EQ(fs_call(service, "mkdir", {{"path", link}}).text, "mkdir " + link + ": File exists (os error 17)") << link;
  }
  EXPECT_EQ(test_files::snapshot(f.root.path()), before);

  // Outside the profile too, creating never follows a link at the last name.
  std::filesystem::create_directories(f.root / "elsewhere");
  std::filesystem::create_symlink(f.root / "elsewhere/new.txt", f.outside + "/to_new");
  const std::string to_new = f.outside + "/to_new";
  EXPECT_EQ(fs_call(service, "write_file", {{"path", to_new}, {"data", {1}}}).text,
            "write " + to_new + ": Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(fs_call(service, "read_file", {{"path", to_new}}).text,
            "read " + to_new + ": No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(f.root / "elsewhere/new.txt"));
}

// Links that stay outside the profile lead where the system takes them.
TEST(FsService, LinksOutsideTheProfileLeadWhereTheSystemTakesThem) {
  LinkFixture f;
  FsService service = scoped_service(f);
  const test_files::WorkingFolder cwd(f.outside);
  for (const std::string& path : {f.outside + "/to_logs/../notes.txt", f.outside + "/rel_logs/../notes.txt",
                                  f.outside + "/to_notes", std::string("/proc/self/cwd/chain/../notes.txt")}) {
    EXPECT_EQ(fs_call(service, "read_text_file", {{"path", path}}).text, "\"notes\"") << path;
    EXPECT_TRUE(FileScope(builtin_patterns(), f.folders).admits(path)) << path;
  }
  EXPECT_EQ(fs_call(service, "write_file", {{"path", f.outside + "/to_notes"}, {"data", {110, 101, 119}}}).text, "null");
  EXPECT_EQ(testing::read_file(f.data + "/notes.txt"), "new");
  EXPECT_EQ(fs_call(service, "write_file", {{"path", f.outside + "/to_logs/../made.txt"}, {"data", {120}}}).text, "null");
  EXPECT_EQ(testing::read_file(f.data + "/made.txt"), "x");
  EXPECT_EQ(fs_call(service, "mkdir", {{"path", f.outside + "/to_logs/../a/b"}, {"options", {{"recursive", true}}}}).text,
            "null");
  EXPECT_TRUE(std::filesystem::is_directory(f.data + "/a/b"));
  EXPECT_EQ(fs_call(service, "exists", {{"path", f.outside + "/to_cache_sub/../webviewer"}}).text, "false");

  const Answer listing = fs_call(service, "read_dir", {{"path", f.outside + "/chain/.."}});
  ASSERT_TRUE(listing.ok) << listing.text;
  bool saw_logs = false;
  for (const Json& entry : Json::parse(listing.text)) {
    if (entry["name"] == "logs") saw_logs = entry["isDirectory"] == true && entry["isSymlink"] == false;
  }
  EXPECT_TRUE(saw_logs) << listing.text;
}

// A path that passes through the profile and out again is refused at the profile's door, so
// every probe answers alike: a page learns nothing of which names the profile holds.
TEST(FsService, RefusesAPathAsSoonAsItEntersTheProfile) {
  LinkFixture f;
  FsService service = scoped_service(f);
  const std::string profile = f.data + "/webview", cache = f.cache + "/webview";
  const std::string probes[] = {
      profile + "/localstorage/../..",
      profile + "/nosuchthing/../..",
      profile + "/Cookies/../..",
      profile + "/localstorage/../../notes.txt",
      profile + "/..",
      cache + "/hsts-storage/../..",
      cache + "/nosuchthing/../..",
      cache + "/hsts-storage/HSTS.db/../../..",
      f.outside + "/to_logs/../webview/localstorage/../..",
      f.outside + "/to_cache_sub/../webview/nosuchthing/../../sub",
  };
  const Json recursive = {{"recursive", true}};
  const auto before = test_files::snapshot(f.root.path());
  for (const std::string& path : probes) {
    for (const char* command : {"read_dir", "exists", "read_file", "read_text_file", "mkdir"}) {
      EXPECT_EQ(fs_call(service, command, {{"path", path}}).text, scope_refusal_text(path)) << command << " " << path;
    }
    EXPECT_EQ(fs_call(service, "mkdir", {{"path", path + "/new"}, {"options", recursive}}).text,
              scope_refusal_text(path + "/new"));
    EXPECT_EQ(fs_call(service, "write_file", {{"path", path + "/new.txt"}, {"data", {1}}}).text,
              scope_refusal_text(path + "/new.txt"));
  }
  EXPECT_EQ(test_files::snapshot(f.root.path()), before);
}

// The profile's folder may itself be a link: what it leads to is the profile, and is denied.
TEST(FsService, RefusesTheProfileWhereItsFolderLeads) {
  ScopeFixture f;
  namespace fs = std::filesystem;
  const std::string moved = f.root / "moved-profile";
  fs::rename(f.folders.local_data + "/webview", moved);
  fs::create_directory_symlink(moved, f.folders.local_data + "/webview");
  FsService service = scoped_service(f);
  for (const std::string& path : {moved + "/localstorage", moved + "/localstorage/../..",
                                  f.folders.local_data + "/webview/localstorage"}) {
    EXPECT_EQ(fs_call(service, "read_dir", {{"path", path}}).text, scope_refusal_text(path)) << path;
  }
}

// A recursive mkdir that would leave the scope on its way takes back the folders it made.
TEST(FsService, ARefusedMkdirTakesBackWhatItMade) {
  LinkFixture f;
  FsService service = scoped_service(f);
  const auto before = test_files::snapshot(f.root.path());
  const std::string path = f.outside + "/new/../to_logs/../webview/x";
  EXPECT_EQ(fs_call(service, "mkdir", {{"path", path}, {"options", {{"recursive", true}}}}).text, scope_refusal_text(path));
  EXPECT_EQ(test_files::snapshot(f.root.path()), before);
}

// Paths without links answer what the system answers for them.
TEST(FsService, PlainPathsAnswerAsTheSystemDoes) {
  ScopeFixture f;
  FsService service = scoped_service(f);
  const std::string d = f.root / "plain";
  testing::write_file(d + "/file", "abc");
  std::filesystem::create_directories(d + "/sub");
  std::filesystem::create_symlink(d + "/loop_b", d + "/loop_a");
  std::filesystem::create_symlink(d + "/loop_a", d + "/loop_b");
  ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0600), 0);
  const std::string enoent = ": No such file or directory (os error 2)", enotdir = ": Not a directory (os error 20)",
                    eisdir = ": Is a directory (os error 21)", eexist = ": File exists (os error 17)",
                    eloop = ": Too many levels of symbolic links (os error 40)";
  const Json recursive = {{"recursive", true}};
  const struct {
    const char* command;
    std::string path;
    std::string answer;  // a path's answer is written after "<verb> <path>" where it is a failure
    Json options = nullptr;
  } cases[] = {
      {"exists", d + "/file/", "false"},
      {"exists", d + "/sub/.", "true"},
      {"exists", d + "/sub/", "true"},
      {"exists", d + "/missing/x", "false"},
      {"exists", d + "/loop_a", "true"},
      {"exists", "/", "true"},
      {"read_text_file", d + "/file", "\"abc\""},
      {"read_text_file", d + "/sub/../file", "\"abc\""},
      {"read_file", d + "/file/", "read " + d + "/file/" + enotdir},
      {"read_file", d + "/file/x", "read " + d + "/file/x" + enotdir},
      {"read_file", d + "/sub", "read " + d + "/sub" + eisdir},
      {"read_file", d + "/sub/..", "read " + d + "/sub/.." + eisdir},
      {"read_file", d + "/missing", "read " + d + "/missing" + enoent},
      {"read_file", d + "/loop_a", "read " + d + "/loop_a" + eloop},
      {"read_file", d + "/pipe", "read " + d + "/pipe: Not a regular file"},
      {"read_dir", d + "/file", "read_dir " + d + "/file" + enotdir},
      {"read_dir", d + "/missing", "read_dir " + d + "/missing" + enoent},
      {"read_dir", d + "/sub/", "[]"},
      {"mkdir", d + "/sub", "mkdir " + d + "/sub" + eexist},
      {"mkdir", d + "/sub/..", "mkdir " + d + "/sub/.." + eexist},
      {"mkdir", d + "/new/", "null"},
      {"mkdir", d + "/missing/x", "mkdir " + d + "/missing/x" + enoent},
      {"mkdir", d + "/loop_a", "mkdir " + d + "/loop_a" + eexist},
      {"mkdir", d + "/file", "mkdir " + d + "/file" + eexist, recursive},
      {"mkdir", d + "/file/x", "mkdir " + d + "/file/x" + enotdir, recursive},
      {"mkdir", d + "/sub", "null", recursive},
      {"mkdir", d + "/t/../u/./v/", "null", recursive},
      {"mkdir", d + "/loop_a/x", "mkdir " + d + "/loop_a/x" + eloop, recursive},
      {"write_file", d + "/sub", "write " + d + "/sub" + eisdir},
      {"write_file", d + "/fresh.txt/", "write " + d + "/fresh.txt/" + eisdir},
      {"write_file", d + "/missing/x", "write " + d + "/missing/x" + enoent},
      {"write_file", d + "/file/x", "write " + d + "/file/x" + enotdir},
      {"write_file", d + "/sub/../written", "null"},
  };
  for (const auto& c : cases) {
    Json args = {{"path", c.path}};
    if (!c.options.is_null()) args["options"] = c.options;
    if (std::string(c.command) == "write_file") args["data"] = {33};
    EXPECT_EQ(fs_call(service, c.command, args).text, c.answer) << c.command << " " << c.path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(d + "/new"));
  EXPECT_TRUE(std::filesystem::is_directory(d + "/t"));
  EXPECT_TRUE(std::filesystem::is_directory(d + "/u/v"));
  EXPECT_EQ(testing::read_file(d + "/written"), "!");
  EXPECT_FALSE(std::filesystem::exists(d + "/fresh.txt"));
}

}  // namespace
}  // namespace velmora::shell
