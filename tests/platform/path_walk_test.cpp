// Walking a path the way the system walks it, on real folders with links of every kind.
#include "platform/path_walk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "compress/fixtures.h"
#include "folder_snapshot.h"
#include "working_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// box/a/b and box/a/file, and links to them: absolute, relative, a link to a link, a dangling
// one, a loop, one whose target ends in "/" and one to a file.
struct Box {
  fixtures::TempFolder tmp;
  std::string root = fs::canonical(tmp.path()).string();  // the real path, even if TMPDIR is a link
  Box() {
    fs::create_directories(root + "/a/b");
    fixtures::write_file(root + "/a/file", "f");
    fs::create_directory_symlink(root + "/a/b", root + "/to_b");
    fs::create_directory_symlink("a/b", root + "/rel_b");
    fs::create_directory_symlink(root + "/to_b", root + "/chain");
    fs::create_symlink(root + "/nowhere/x", root + "/dangling");
    fs::create_symlink(root + "/loop", root + "/loop");
    fs::create_directory_symlink("a/", root + "/slashed");
    fs::create_symlink("a/file", root + "/to_file");
    fs::create_symlink("a/file/", root + "/to_file_slashed");
    fs::create_symlink(root + "/a/new", root + "/to_new");
  }
  std::string operator/(const std::string& rel) const { return root + "/" + rel; }
};

TEST(WalkPath, ResolvesAsTheSystemDoes) {
  Box box;
  const test_files::WorkingFolder cwd(box / "a");
  const Fd a(::open((box / "a").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(a.valid());
  const std::string fd_a = "/proc/self/fd/" + std::to_string(a.get());
  struct Case {
    std::string path;
    PathEnd end;
    int os_code;            // 0: reached
    std::string real_path;  // what it names, or where it would be
    std::string name;       // when reached
  };
  const Case cases[] = {
      // ".." after a link leaves the link's target.
      {box / "to_b/..", PathEnd::follow, 0, box / "a", ""},
      {box / "to_b/../file", PathEnd::follow, 0, box / "a/file", "file"},
      {box / "rel_b/../file", PathEnd::follow, 0, box / "a/file", "file"},
      {box / "chain/../../to_file", PathEnd::follow, 0, box / "a/file", "file"},
      {box / "to_b/../../a/./b/", PathEnd::follow, 0, box / "a/b", ""},
      // The end: followed, or taken as it stands.
      {box / "to_b", PathEnd::follow, 0, box / "a/b", "b"},
      {box / "to_b", PathEnd::keep, 0, box / "to_b", "to_b"},
      {box / "to_b/", PathEnd::keep, 0, box / "to_b", "to_b"},
      {box / "to_b/.", PathEnd::keep, 0, box / "a/b", ""},
      {box / "dangling", PathEnd::keep, 0, box / "dangling", "dangling"},
      {box / "dangling", PathEnd::follow, ENOENT, box / "nowhere/x", ""},
      {box / "missing", PathEnd::keep, 0, box / "missing", "missing"},
      {box / "missing/x", PathEnd::keep, ENOENT, box / "missing/x", ""},
      {box / "missing/../a", PathEnd::follow, ENOENT, box / "a", ""},
      // What must be a folder and is not.
      {box / "a/file/", PathEnd::follow, ENOTDIR, box / "a/file", ""},
      {box / "a/file/..", PathEnd::follow, ENOTDIR, box / "a", ""},
      {box / "to_file_slashed", PathEnd::follow, ENOTDIR, box / "a/file", ""},
      {box / "slashed/b", PathEnd::follow, 0, box / "a/b", "b"},
      {box / "loop", PathEnd::follow, ELOOP, box / "loop", ""},
      {box / "loop", PathEnd::keep, 0, box / "loop", "loop"},
      // Creating: links are followed, and a missing last name is reached where it would be.
      {box / "a/fresh", PathEnd::create, 0, box / "a/fresh", "fresh"},
      {box / "to_new", PathEnd::create, 0, box / "a/new", "new"},
      {box / "to_b", PathEnd::create, 0, box / "a/b", "b"},
      {box / "to_file", PathEnd::create, 0, box / "a/file", "file"},
      {box / "dangling", PathEnd::create, ENOENT, box / "nowhere/x", ""},
      {box / "a/fresh/x", PathEnd::create, ENOENT, box / "a/fresh/x", ""},
      {box / "loop", PathEnd::create, ELOOP, box / "loop", ""},
      {box / "a/file/", PathEnd::create, EISDIR, box / "a/file", ""},
      {box / "a/fresh/", PathEnd::create, EISDIR, box / "a/fresh", ""},
      {box / "to_file_slashed", PathEnd::create, EISDIR, box / "a/file", ""},
      {box / "slashed", PathEnd::create, EISDIR, box / "a", ""},
      {box / "a/b/.", PathEnd::create, 0, box / "a/b", ""},
      // The links of /proc are read like any other.
      {"/proc/self/cwd/../to_b/..", PathEnd::follow, 0, box / "a", ""},
      {"/proc/self/cwd/b/../file", PathEnd::follow, 0, box / "a/file", "file"},
      {fd_a + "/../rel_b", PathEnd::follow, 0, box / "a/b", "b"},
      {"/proc/self/root" + box.root + "/to_b/..", PathEnd::follow, 0, box / "a", ""},
      {"/", PathEnd::follow, 0, "/", ""},
      {"//..//", PathEnd::keep, 0, "/", ""},
      // No path: nothing is walked.
      {"", PathEnd::follow, ENOENT, "", ""},
      {"a/b", PathEnd::follow, ENOENT, "a/b", ""},
      {box / "a" + std::string(1, '\0') + "/x", PathEnd::follow, ENOENT, box / "a" + std::string(1, '\0') + "/x", ""},
  };
  for (const Case& c : cases) {
    const WalkedPath walked = walk_path(c.path, c.end);
    EXPECT_EQ(walked.reached.ok() ? 0 : walked.reached.os_code(), c.os_code) << c.path;
    EXPECT_EQ(walked.real_path, c.real_path) << c.path;
    if (!walked.reached) continue;
    EXPECT_EQ(walked.name, c.name) << c.path;
    // The folder is the real one that holds the name.
    struct stat held {}, expected {};
    ASSERT_EQ(::fstat(walked.folder.get(), &held), 0) << c.path;
    const std::string folder = c.name.empty() ? c.real_path : fs::path(c.real_path).parent_path().string();
    ASSERT_EQ(::stat(folder.c_str(), &expected), 0) << c.path;
    EXPECT_EQ(held.st_ino, expected.st_ino) << c.path;
  }
}

TEST(WalkPath, MakesMissingFoldersButNeverThroughALink) {
  Box box;
  struct Case {
    std::string path;
    int os_code;
    std::string real_path;
  };
  const Case cases[] = {
      {box / "new/deeper/", 0, box / "new/deeper"},
      {box / "to_b/c/../d", 0, box / "a/b/d"},
      {box / "x/../y", 0, box / "y"},
      {box / "a", 0, box / "a"},
      {box / "to_b", 0, box / "a/b"},
      {box / "dangling", EEXIST, box / "nowhere/x"},
      {box / "dangling/inner", EEXIST, box / "nowhere/x/inner"},
      {box / "a/file", EEXIST, box / "a/file"},
      {box / "a/file/x", ENOTDIR, box / "a/file/x"},
      {box / "loop/x", ELOOP, box / "loop/x"},
  };
  for (const Case& c : cases) {
    const WalkedPath walked = walk_path(c.path, PathEnd::make_folders);
    EXPECT_EQ(walked.reached.ok() ? 0 : walked.reached.os_code(), c.os_code) << c.path;
    EXPECT_EQ(walked.real_path, c.real_path) << c.path;
  }
  for (const char* made : {"new/deeper", "a/b/c", "a/b/d", "x", "y"}) EXPECT_TRUE(fs::is_directory(box / made)) << made;
  EXPECT_FALSE(fs::exists(box / "nowhere"));
}

// Every folder is asked before it is made, and the end is asked too; a refusal takes back
// what the walk made.
TEST(WalkPath, ARefusalTakesBackTheFoldersMade) {
  Box box;
  const auto before = test_files::snapshot(box / "a");
  std::vector<std::string> asked;
  const std::string refused = box / "a/b/keep_out";
  const MayMake judge = [&](std::string_view real) {
    asked.emplace_back(real);
    return real != refused;
  };
  const WalkedPath walked = walk_path(box / "one/two/../../to_b/keep_out/three", PathEnd::make_folders, {}, judge);
  EXPECT_EQ(walked.reached.os_code(), EACCES);
  EXPECT_EQ(walked.real_path, refused);
  EXPECT_EQ(asked, (std::vector<std::string>{box / "one", box / "one/two", refused}));
  EXPECT_EQ(test_files::snapshot(box / "a"), before);
  EXPECT_FALSE(fs::exists(box / "one"));

  asked.clear();
  const WalkedPath existing = walk_path(box / "chain", PathEnd::make_folders, {}, judge);
  EXPECT_TRUE(existing.reached);
  EXPECT_EQ(asked, (std::vector<std::string>{box / "a/b"}));
}

// A walk stops at the door of a denied folder, before it looks up any name inside: what the
// folder holds (a folder, a file, nothing) makes no difference to the answer, whichever way the
// path gets there and whatever it does after.
TEST(WalkPath, StopsAtTheDoorOfADeniedFolder) {
  Box box;
  fs::create_directories(box / "a/b/shut/inner");
  fixtures::write_file(box / "a/b/shut/file", "secret");
  const std::string shut = box / "a/b/shut", never_made = box / "a/not_yet";
  const DeniedPlaces denied{{shut, never_made}};
  fs::create_directory_symlink(shut + "/inner", box / "into_shut");
  fs::create_symlink(shut + "/fresh", box / "dangling_into_shut");
  fs::create_directory_symlink("../a/b/shut/inner/../..", box / "a/through_shut");
  const test_files::WorkingFolder cwd(box / "a/b");
  const auto before = test_files::snapshot(box / "a");

  struct Case {
    std::string path;
    std::string met;             // the denied path met
    bool ends_at_link = false;  // as it stands (PathEnd::keep), the name is a link outside
  };
  const Case refused[] = {
      {shut, shut},
      {shut + "/", shut},
      {shut + "/..", shut},
      {shut + "/inner/../..", shut},
      {shut + "/nothing/../..", shut},
      {shut + "/file/../..", shut},
      {shut + "/file", shut},
      {box / "a/b/./shut/inner", shut},
      {box / "to_b/shut/nothing", shut},
      {box / "to_b/../b/shut", shut},
      {box / "into_shut", shut, true},
      {box / "into_shut/../file", shut},
      {box / "dangling_into_shut", shut, true},
      {box / "a/through_shut/file", shut},
      {"/proc/self/cwd/shut/inner", shut},
      {"/proc/self/cwd/../not_yet/x/../..", never_made},
  };
  for (const PathEnd end : {PathEnd::follow, PathEnd::keep, PathEnd::make_folders, PathEnd::create}) {
    for (const Case& c : refused) {
      const WalkedPath walked = walk_path(c.path, end, denied);
      if (end == PathEnd::keep && c.ends_at_link) {
        EXPECT_TRUE(walked.reached) << c.path;
        continue;
      }
      EXPECT_TRUE(walked.denied) << c.path;
      EXPECT_EQ(walked.reached.os_code(), EACCES) << c.path;
      EXPECT_EQ(walked.real_path, c.met) << c.path;
    }
  }
  // The folders a refused walk made on its way are taken back.
  EXPECT_TRUE(walk_path(box / "new/deeper/../../a/not_yet/x", PathEnd::make_folders, denied).denied);
  EXPECT_EQ(test_files::snapshot(box / "a"), before);
  EXPECT_FALSE(fs::exists(box / "new"));

  // Beside a denied folder, and through a link that only passes its name, the walk goes on.
  fs::create_directories(box / "a/b/shutter");
  const struct {
    std::string path;
    std::string real_path;
  } admitted[] = {
      {box / "a/b/shutter", box / "a/b/shutter"},
      {box / "a/b/shut_not", box / "a/b/shut_not"},
      {box / "a/not_yetx", box / "a/not_yetx"},
      {box / "to_b/../file", box / "a/file"},
      {box / "a/b", box / "a/b"},
  };
  for (const auto& c : admitted) {
    const WalkedPath walked = walk_path(c.path, PathEnd::keep, denied);
    EXPECT_FALSE(walked.denied) << c.path;
    EXPECT_TRUE(walked.reached) << c.path;
    EXPECT_EQ(walked.real_path, c.real_path) << c.path;
  }
}

}  // namespace
}  // namespace velmora
