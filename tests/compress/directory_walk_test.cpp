#include "compress/directory_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A folder whose listing was read ahead and closed (the walk keeps ten open) is entered again
// by its names from the root; when another folder has taken its place meanwhile, what is left
// of it is visited but nothing below is entered, and nothing of the other folder is walked.
TEST(DirectoryWalk, AFolderClosedEarlyAndSwappedMeanwhileIsNotEnteredAgain) {
  TempFolder tmp;
  constexpr int kDepth = 16, kSides = 8;
  std::string level = tmp.path();
  for (int depth = 0; depth < kDepth; ++depth) {
    level += "/c" + std::to_string(depth);
    for (int side = 0; side < kSides; ++side) fixtures::write_file(level + "/s" + std::to_string(side) + "/own.jpg", "x");
  }
  // The same names again, each side folder holding another photo; the real tree moved aside.
  const auto swap = [&] {
    fs::rename(tmp / "c0", tmp / "moved");
    std::string impostor = tmp.path();
    for (int depth = 0; depth < 6; ++depth) {
      impostor += "/c" + std::to_string(depth);
      for (int side = 0; side < kSides; ++side) fixtures::write_file(impostor + "/s" + std::to_string(side) + "/other.jpg", "y");
    }
  };
  bool swapped = false;
  int sides_met_after = 0;
  std::vector<std::string> files;
  walk_tree(tmp.path(), Links::follow, DeniedPlaces{}, [&](const WalkEntry& entry) {
    if (entry.kind == EntryKind::File) files.push_back(entry.parts.back());
    // The swap stands in for c0 to c5, all closed early by then.
    if (swapped && entry.kind == EntryKind::Directory && entry.parts.back().starts_with("s") && entry.parts.size() <= 7) {
      ++sides_met_after;
    }
    if (!swapped && entry.parts.size() == kDepth) {
      swap();
      swapped = true;
    }
  });
  ASSERT_TRUE(swapped);
  // Left over in folders closed early: with eight side folders a level, some always are.
  ASSERT_GT(sides_met_after, 0);
  EXPECT_EQ(std::count(files.begin(), files.end(), "other.jpg"), 0);
  EXPECT_GT(std::count(files.begin(), files.end(), "own.jpg"), 0);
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
