#include "compress/directory_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

std::vector<std::string> walked(const std::string& root) {
  std::vector<std::string> rels;
  walk_tree(root, Links::follow, DeniedPlaces{}, [&](const WalkEntry& entry) { rels.push_back(joined(entry.parts)); });
  return rels;
}

// The standard library's recursive iterator also walks depth-first in listing order without
// following links, so it gives the order the walk must have.
std::vector<std::string> reference_order(const std::string& root) {
  std::vector<std::string> rels = {""};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    rels.push_back(fs::relative(entry.path(), root).string());
  }
  return rels;
}

TEST(DirectoryWalk, DeepAndWideTreeComesDepthFirstInListingOrder) {
  TempFolder tmp;
  // Fifteen levels, more than the walk keeps open at once, each with files and a sibling folder.
  std::string level = tmp.path();
  for (int depth = 0; depth < 15; ++depth) {
    for (int i = 0; i < 4; ++i) fixtures::write_file(level + "/f" + std::to_string(i) + ".txt", "x");
    fs::create_directories(level + "/side/inner");
    fixtures::write_file(level + "/side/inner/s.txt", "x");
    level += "/d" + std::to_string(depth);
    fs::create_directory(level);
  }
  fixtures::write_file(level + "/bottom.jpg", "x");

  EXPECT_EQ(walked(tmp.path()), reference_order(tmp.path()));
}

TEST(DirectoryWalk, PathsJoinTheRootTextAndKindsFollowLinks) {
  TempFolder outside;
  fixtures::write_file(outside / "inside/deep.jpg", "x");
  fixtures::write_file(outside / "target.jpg", "x");
  TempFolder tmp;
  fixtures::write_file(tmp / "Album/a.jpg", "x");
  fs::create_directory_symlink(outside / "inside", tmp / "folder_link");
  fs::create_symlink(outside / "target.jpg", tmp / "file_link.jpg");
  fs::create_symlink(tmp / "missing", tmp / "dangling.jpg");

  std::map<std::string, WalkEntry> by_rel;
  walk_tree(tmp.path() + "/", Links::follow, DeniedPlaces{}, [&](const WalkEntry& entry) { by_rel[joined(entry.parts)] = entry; });

  ASSERT_EQ(by_rel.size(), 6u) << "root, Album, Album/a.jpg, three links; the linked folder is not entered";
  EXPECT_EQ(by_rel[""].path, tmp.path() + "/");
  EXPECT_EQ(by_rel[""].kind, EntryKind::Directory);
  EXPECT_EQ(by_rel["Album/a.jpg"].path, tmp.path() + "/Album/a.jpg");
  EXPECT_EQ(by_rel["Album/a.jpg"].kind, EntryKind::File);
  EXPECT_EQ(by_rel["folder_link"].kind, EntryKind::Directory);
  EXPECT_EQ(by_rel["file_link.jpg"].kind, EntryKind::File);
  EXPECT_EQ(by_rel["dangling.jpg"].kind, EntryKind::Other);
  EXPECT_EQ(by_rel.count("folder_link/deep.jpg"), 0u);
}

TEST(DirectoryWalk, RootThatIsALinkIsFollowed) {
  TempFolder target;
  fixtures::write_file(target / "A/x.jpg", "x");
  TempFolder tmp;
  fs::create_directory_symlink(target.path(), tmp / "root_link");

  EXPECT_EQ(walked(tmp / "root_link"), (std::vector<std::string>{"", "A", "A/x.jpg"}));
}

TEST(DirectoryWalk, MissingRootGivesOnlyTheRootEntry) {
  TempFolder tmp;
  std::vector<WalkEntry> entries;
  walk_tree(tmp / "nope", Links::follow, DeniedPlaces{}, [&](const WalkEntry& entry) { entries.push_back(entry); });
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, EntryKind::Other);
  EXPECT_TRUE(entries[0].parts.empty());
}

}  // namespace
}  // namespace velmora
