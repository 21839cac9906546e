// What lies below a held folder: reached from its descriptor name by name, a denied place not
// there at all, and a folder moved or swapped for a link meanwhile leading nowhere else.
#include "platform/held_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compress/fixtures.h"
#include "folder_snapshot.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// root/given holds a real album, the denied place "given/profile" with what it holds, and links
// into it: to the place, to a file in it, to a missing name in it, and a relative one. A link
// to a file outside it is taken as any link.
struct Given {
  fixtures::TempFolder tmp;
  std::string root = fs::canonical(tmp.path()).string();
  std::string given = root + "/given", profile = given + "/profile", outside = root + "/outside";
  DeniedPlaces denied{{profile}};

  Given() {
    fixtures::write_file(given + "/A/real.jpg", "real");
    fixtures::write_file(profile + "/inner/secret.jpg", "secret");
    fixtures::write_file(outside + "/other.jpg", "other");
    fs::create_directory_symlink(profile, given + "/to_profile");
    fs::create_symlink(profile + "/inner/secret.jpg", given + "/A/to_secret.jpg");
    fs::create_symlink(profile + "/none.jpg", given + "/A/to_nothing.jpg");
    fs::create_symlink("../profile/inner/secret.jpg", given + "/A/rel_secret.jpg");
    fs::create_symlink(outside + "/other.jpg", given + "/A/to_other.jpg");
  }
  HeldFolder held() const {
    Result<Fd> fd = open_path(given, OpenMode::folder);
    EXPECT_TRUE(fd);
    return HeldFolder{std::move(*fd), given, &denied};
  }
  HeldFolder album(const HeldFolder& folder) const {
    Result<HeldFolder> a = enter_below(folder, "A", OpenMode::folder);
    EXPECT_TRUE(a);
    return std::move(*a);
  }
};

std::set<std::string> names_listed(FolderBelow folder) {
  std::set<std::string> names;
  Result<FolderListing> listing = list_below(folder);
  EXPECT_TRUE(listing);
  ListedName entry;
  for (Result<bool> more = listing->next(entry); more && *more; more = listing->next(entry)) names.insert(entry.name);
  return names;
}

TEST(HeldFolder, ADeniedPlaceBelowIsNotThere) {
  Given g;
  const HeldFolder folder = g.held();
  const HeldFolder album = g.album(folder);
  EXPECT_TRUE(denied_below(folder, "profile"));
  EXPECT_FALSE(denied_below(folder, "profiles"));
  EXPECT_EQ(names_listed(folder), (std::set<std::string>{"A", "to_profile"}));

  const struct {
    const HeldFolder& in;
    const char* name;
    EntryType itself, followed;
  } cases[] = {
      {folder, "profile", EntryType::missing, EntryType::missing},
      {folder, "to_profile", EntryType::link, EntryType::missing},
      {album, "to_secret.jpg", EntryType::link, EntryType::missing},
      {album, "to_nothing.jpg", EntryType::link, EntryType::missing},
      {album, "rel_secret.jpg", EntryType::link, EntryType::missing},
      {album, "to_other.jpg", EntryType::link, EntryType::file},
      {album, "real.jpg", EntryType::file, EntryType::file},
      {folder, "A", EntryType::folder, EntryType::folder},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type_below(c.in, c.name, LastLink::itself), c.itself) << c.name;
    EXPECT_EQ(type_below(c.in, c.name, LastLink::follow), c.followed) << c.name;
  }

  EXPECT_EQ(enter_below(folder, "profile", OpenMode::folder).os_code(), ENOENT);
  EXPECT_FALSE(enter_below(folder, "to_profile", OpenMode::location));
  EXPECT_EQ(make_folder_below(folder, "profile").os_code(), EACCES);
  EXPECT_EQ(enter_path_below(folder, "profile/inner/new", true).os_code(), EACCES);
  EXPECT_EQ(remove_tree_below(folder, "profile").os_code(), ENOENT);

  const struct {
    std::vector<std::string> names;
    int os_code;
  } to_profile[] = {
      {{"profile", "inner", "secret.jpg"}, ENOENT},
      {{"A", "to_secret.jpg"}, ENOENT},
      {{"A", "rel_secret.jpg"}, ENOENT},
      {{"to_profile", "inner", "secret.jpg"}, ENOTDIR},  // as any link on the way
  };
  for (const auto& [names, os_code] : to_profile) {
    WalkedPath walked = walk_below(folder, names);
    EXPECT_EQ(walked.reached.os_code(), os_code) << names.front();
    EXPECT_FALSE(walked.denied) << names.front();
    EXPECT_EQ(walked.real_path.find(g.profile), std::string::npos) << walked.real_path;
  }
  EXPECT_EQ(fixtures::read_file(g.profile + "/inner/secret.jpg"), "secret");
}

// A link in the last place is walked to where it leads; folders on the way are never links.
TEST(HeldFolder, WalkBelowReachesWhatTheSystemWould) {
  Given g;
  const HeldFolder folder = g.held();
  const struct {
    std::vector<std::string> names;
    int os_code;
    std::string real_path;
  } cases[] = {
      {{"A", "real.jpg"}, 0, g.given + "/A/real.jpg"},
      {{"A", "to_other.jpg"}, 0, g.outside + "/other.jpg"},
      {{"A", "missing.jpg"}, ENOENT, g.given + "/A/missing.jpg"},
      {{"A", "real.jpg", "x"}, ENOTDIR, g.given + "/A/real.jpg"},
      {{}, 0, g.given},
  };
  for (const auto& c : cases) {
    WalkedPath walked = walk_below(folder, c.names);
    EXPECT_EQ(walked.reached.ok() ? 0 : walked.reached.os_code(), c.os_code) << walked.real_path;
    EXPECT_EQ(walked.real_path, c.real_path);
  }
}

// Held, the folder is what it was when reached: renamed, and a link to another folder put in its
// place, it still gives its own names; made through, it makes in itself.
TEST(HeldFolder, AFolderMovedMeanwhileKeepsGivingItsOwn) {
  Given g;
  const HeldFolder folder = g.held();
  fs::rename(g.given, g.root + "/moved");
  fs::create_directory_symlink(g.outside, g.given);
  WalkedPath walked = walk_below(folder, std::vector<std::string>{"A", "real.jpg"});
  ASSERT_TRUE(walked.reached);
  Result<Fd> file = open_child(walked.folder, walked.name, OpenMode::read);
  ASSERT_TRUE(file);
  Result<std::vector<uint8_t>> bytes = read_regular_file(*file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "real");
  EXPECT_EQ(walked.real_path, g.given + "/A/real.jpg") << "the path it had when it was held";
  EXPECT_TRUE(enter_path_below(folder, "A/new/deeper", true));
  EXPECT_TRUE(fs::is_directory(g.root + "/moved/A/new/deeper"));
  EXPECT_EQ(test_files::snapshot(g.outside), (std::map<std::string, std::string>{{"other.jpg", "file other"}}));
}

// The folders of a relative path are entered one by one and never through a link.
TEST(HeldFolder, EnterPathBelowNeverEntersALink) {
  Given g;
  const HeldFolder folder = g.held();
  fs::create_directory_symlink(g.outside, g.given + "/B");
  EXPECT_TRUE(enter_path_below(folder, "A", false));
  EXPECT_TRUE(enter_path_below(folder, "", false));
  for (bool create : {false, true}) {
    Result<HeldFolder> linked = enter_path_below(folder, "B/new", create);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.os_code(), ENOTDIR);
  }
  Result<HeldFolder> made = enter_path_below(folder, "C/D", true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->real_path, g.given + "/C/D");
  EXPECT_TRUE(fs::is_directory(g.given + "/C/D"));
  EXPECT_EQ(test_files::snapshot(g.outside).size(), 1u);
  EXPECT_EQ(enter_path_below(folder, "..", true).os_code(), ENOENT);
}

// A tree is removed without following its links; a denied place inside stays whole, and so
// does every folder that holds it.
TEST(HeldFolder, RemoveTreeBelowLeavesADeniedPlaceWhole) {
  Given g;
  fixtures::write_file(g.given + "/A/deep/x.jpg", "x");
  const HeldFolder folder = g.held();
  const auto profile = test_files::snapshot(g.profile);
  EXPECT_TRUE(remove_tree_below(folder, "A"));
  EXPECT_FALSE(fs::exists(g.given + "/A"));
  EXPECT_EQ(fixtures::read_file(g.outside + "/other.jpg"), "other");

  const HeldFolder root{std::move(*open_path(g.root, OpenMode::folder)), g.root, &g.denied};
  Status removed = remove_tree_below(root, "given");
  EXPECT_EQ(removed.os_code(), ENOTEMPTY);
  EXPECT_EQ(test_files::snapshot(g.given), (std::map<std::string, std::string>{{"profile", "folder"}, {"profile/inner", "folder"},
                                                                             {"profile/inner/secret.jpg", "file secret"}}));
  EXPECT_EQ(test_files::snapshot(g.profile), profile);
}

}  // namespace
}  // namespace velmora
