// The file-system service's scope: every path but the web view's own profile, both halves.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/app_context.h"
#include "shell/file_scope.h"
#include "shell/services/fs_service.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

// The patterns of the built-in grants.
FileScopePatterns builtin_patterns() { return create_app_context(builtin_embedded_files())->file_scope; }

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

Answer fs_call(FsService& service, const std::string& command, const Json& args) {
  Answer answer{false, "unanswered"};
  PluginRequest request{command, "plugin:fs|" + command, CommandArgs{false, args},
                        [&](Answer a) { answer = std::move(a); }};
  EXPECT_TRUE(service.handle(request)) << command;
  return answer;
}

TEST(FsService, WorksInsideTheScopeAndRefusesTheProfile) {
  ScopeFixture f;
  FsService service(FileScope(builtin_patterns(), f.folders));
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
  FsService service(FileScope(builtin_patterns(), f.folders));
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

}  // namespace
}  // namespace velmora::shell
