#include "compress/scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fixtures.h"
#include "unprivileged.h"

namespace velmora {
namespace {

using fixtures::TempFolder;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

struct Found {
  std::string rel;
  std::string album;
  std::string path_below_root;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{" << f.rel << ", " << f.album << ", " << f.path_below_root << "}";
}

std::vector<Found> found(const std::string& root, const std::vector<ImageItem>& items) {
  std::vector<Found> out;
  for (const ImageItem& item : items) {
    EXPECT_EQ(item.path.rfind(root + "/", 0), 0u) << item.path;
    out.push_back(Found{item.rel, item.album, item.path.substr(root.size() + 1)});
  }
  return out;
}

TEST(ScanImages, NamesExtensionsReservedFoldersAndByteOrder) {
  TempFolder tmp;
  const std::vector<std::string> counted = {
      "IMG.JPG",       "Beach/IMG_1.JPG",   "a.b.jpg",           "Day 1/Sub/x.jpeg",
      "x.JpEg",        "A/Deleted/x.jpg",   "B/x.jpg",           "a/x.jpg",
      "a/b/c/d/e.jpg", "\xff" "bad.jpg",   "Deleted/kept.jpg",  "A/previews.jpg",
  };
  const std::vector<std::string> not_counted = {
      "x.jpg.bak",         ".jpg",           "x.tif",         "noext",        "trailing.",
      "A/deleted/x.jpg",   "previews/y.jpg", "__brindle_temp/z.jpg", "A/b/previews/deep/q.jpg",
      "A/__brindle_temp/t.jpg", "deleted/d.jpg", "x.\xff",      "x.j\xc3\xa9g",
  };
  for (const auto& rel : counted) fixtures::write_file(tmp / rel, "not decoded by the scan");
  for (const auto& rel : not_counted) fixtures::write_file(tmp / rel, "x");

  EXPECT_THAT(found(tmp.path(), scan_images(tmp.path(), DeniedPlaces{})),
              ElementsAre(Found{"A/Deleted/x", "A", "A/Deleted/x.jpg"},
                          Found{"A/previews", "A", "A/previews.jpg"},
                          Found{"B/x", "B", "B/x.jpg"},
                          Found{"Beach/IMG_1", "Beach", "Beach/IMG_1.JPG"},
                          Found{"Day 1/Sub/x", "Day 1", "Day 1/Sub/x.jpeg"},
                          Found{"Deleted/kept", "Deleted", "Deleted/kept.jpg"},
                          Found{"IMG", "Photos", "IMG.JPG"},
                          Found{"a.b", "Photos", "a.b.jpg"},
                          Found{"a/b/c/d/e", "a", "a/b/c/d/e.jpg"},
                          Found{"a/x", "a", "a/x.jpg"},
                          Found{"x", "Photos", "x.JpEg"},
                          Found{"\xef\xbf\xbd" "bad", "Photos", "\xff" "bad.jpg"}));
}

TEST(ScanImages, SameNameWithTwoExtensionsGivesTwoItemsInWalkOrder) {
  TempFolder tmp;
  fixtures::write_file(tmp / "Album/x.jpg", "1");
  fixtures::write_file(tmp / "Album/x.jpeg", "2");
  fixtures::write_file(tmp / "Album/w.jpg", "3");

  std::vector<std::string> listing_order;
  for (const auto& entry : fs::directory_iterator(tmp / "Album")) {
    const std::string name = entry.path().filename().string();
    if (name != "w.jpg") listing_order.push_back("Album/" + name);
  }
  const std::vector<ImageItem> items = scan_images(tmp.path(), DeniedPlaces{});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].rel, "Album/w");
  EXPECT_EQ(items[1].rel, "Album/x");
  EXPECT_EQ(items[2].rel, "Album/x");
  // Stable: the two equal keys keep the order in which the folder was listed.
  EXPECT_EQ(items[1].path, tmp / listing_order[0]);
  EXPECT_EQ(items[2].path, tmp / listing_order[1]);
}

TEST(ScanImages, LinksBelowTheRootAreNotEnteredButLinkedFilesCount) {
  TempFolder outside;
  fixtures::write_file(outside / "Elsewhere/far.jpg", "x");
  fixtures::write_file(outside / "target.jpg", "x");
  TempFolder tmp;
  fixtures::write_file(tmp / "Album/own.jpg", "x");
  fs::create_directory_symlink(outside / "Elsewhere", tmp / "LinkedAlbum");
  fs::create_symlink(outside / "target.jpg", tmp / "Album/linked.jpg");
  fs::create_symlink(tmp / "gone.jpg", tmp / "Album/dangling.jpg");

  EXPECT_THAT(found(tmp.path(), scan_images(tmp.path(), DeniedPlaces{})),
              ElementsAre(Found{"Album/linked", "Album", "Album/linked.jpg"},
                          Found{"Album/own", "Album", "Album/own.jpg"}));
}

TEST(ScanImages, RootLinkIsFollowedAndKeepsItsOwnText) {
  TempFolder target;
  fixtures::write_file(target / "A/x.jpg", "x");
  TempFolder tmp;
  fs::create_directory_symlink(target.path(), tmp / "originals");
  const std::vector<ImageItem> items = scan_images(tmp / "originals/", DeniedPlaces{});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].path, tmp / "originals/A/x.jpg");
  EXPECT_EQ(items[0].rel, "A/x");
  EXPECT_EQ(names_below(items[0]), (std::vector<std::string>{"A", "x.jpg"}));
  // Without the trailing "/", and with a "/" doubled inside the folder's text.
  for (const std::string& folder : {tmp / "originals", tmp.path() + "//originals"}) {
    const std::vector<ImageItem> again = scan_images(folder, DeniedPlaces{});
    ASSERT_EQ(again.size(), 1u) << folder;
    EXPECT_EQ(names_below(again[0]), (std::vector<std::string>{"A", "x.jpg"})) << folder;
  }
}

TEST(ScanImages, MissingFolderOrAFileGivesNothing) {
  TempFolder tmp;
  fixtures::write_file(tmp / "photo.jpg", "x");
  EXPECT_TRUE(scan_images(tmp / "missing", DeniedPlaces{}).empty());
  EXPECT_TRUE(scan_images(tmp / "photo.jpg", DeniedPlaces{}).empty());
}

TEST(ScanImages, UnreadableFolderIsSkippedAndTheWalkGoesOn) {
  TempFolder tmp;
  ::chmod(tmp.path().c_str(), 0755);  // the unprivileged reader must reach the tree
  fixtures::write_file(tmp / "A/a.jpg", "x");
  fixtures::write_file(tmp / "Locked/hidden.jpg", "x");
  fixtures::write_file(tmp / "Locked/Inner/deeper.jpg", "x");
  fixtures::write_file(tmp / "Z/z.jpg", "x");
  fixtures::write_file(tmp / "top.jpg", "x");
  for (const char* rel : {"", "/A", "/Z"}) ::chmod((tmp.path() + rel).c_str(), 0755);
  ::chmod((tmp / "Locked").c_str(), 0);

  const auto rels = fixtures::run_unprivileged([&] {
    std::string out;
    for (const ImageItem& item : scan_images(tmp.path(), DeniedPlaces{})) out += item.rel + "\n";
    return out;
  });
  if (!rels) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(*rels, "A/a\nZ/z\ntop\n");
}

TEST(CollectAlbumCounts, KeepsTheMapOrder) {
  const auto albums = collect_album_counts({{"B", 2}, {"Photos", 1}, {"a", 5}});
  ASSERT_EQ(albums.size(), 3u);
  EXPECT_EQ(albums[0].album, "B");
  EXPECT_EQ(albums[1].album, "Photos");
  EXPECT_EQ(albums[2].album, "a");
  EXPECT_EQ(albums[2].count, 5u);
}

// The command as the page sees it.
fixtures::CallOutcome scan(const std::string& folder) {
  return fixtures::call_command("scan_albums", Json{{"folder", folder}});
}

TEST(ScanAlbumsCommand, EmptyFolder) {
  TempFolder tmp;
  const auto outcome = scan(tmp.path());
  EXPECT_TRUE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text, R"({"albums":[],"total":0,"has_temp":false,"conflicts":[]})");
}

TEST(ScanAlbumsCommand, AlbumsInByteOrderWithCounts) {
  TempFolder tmp;
  for (const char* rel : {"IMG.JPG", "a/1.jpg", "B/1.jpg", "B/2.jpeg", "B/sub/3.jpg", "B/notes.txt"}) {
    fixtures::write_file(tmp / rel, "x");
  }
  const auto outcome = scan(tmp.path());
  EXPECT_TRUE(outcome.answer.ok);
  EXPECT_EQ(outcome.answer.text,
            R"({"albums":[{"album":"B","count":3},{"album":"Photos","count":1},{"album":"a","count":1}],)"
            R"("total":5,"has_temp":false,"conflicts":[]})");
}

TEST(ScanAlbumsCommand, ReservedFolderNamesAreConflictsInListingOrder) {
  TempFolder tmp;
  fixtures::write_file(tmp / "deleted/x.jpg", "x");
  fixtures::write_file(tmp / "previews/y.jpg", "x");
  fixtures::write_file(tmp / "Album/z.jpg", "x");
  fs::create_directory(tmp / "Previews");
  fs::create_directory(tmp / "DELETED");
  std::vector<std::string> listing_order;
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "deleted" || name == "previews") listing_order.push_back(name);
  }

  const auto outcome = scan(tmp.path());
  ASSERT_TRUE(outcome.answer.ok) << outcome.answer.text;
  const Json answer = Json::parse(outcome.answer.text);
  EXPECT_EQ(answer["conflicts"], Json(listing_order));
  EXPECT_EQ(answer["total"], 1);
}

TEST(ScanAlbumsCommand, FilesNamedLikeReservedFoldersAreNoConflict) {
  TempFolder tmp;
  fixtures::write_file(tmp / "deleted", "a file");
  fixtures::write_file(tmp / "__brindle_temp", "a file");
  const auto outcome = scan(tmp.path());
  EXPECT_EQ(outcome.answer.text, R"({"albums":[],"total":0,"has_temp":false,"conflicts":[]})");
}

TEST(ScanAlbumsCommand, TempFolderIsReportedAndItsPhotosNotCounted) {
  TempFolder tmp;
  fixtures::write_file(tmp / "__brindle_temp/Album/x.jpg", "x");
  fixtures::write_file(tmp / "Album/x.jpg", "x");
  const auto outcome = scan(tmp.path());
  EXPECT_EQ(outcome.answer.text,
            R"({"albums":[{"album":"Album","count":1}],"total":1,"has_temp":true,"conflicts":[]})");
}

TEST(ScanAlbumsCommand, NotAFolder) {
  TempFolder tmp;
  fixtures::write_file(tmp / "file.jpg", "x");
  for (const std::string& folder : {tmp / "missing", tmp / "file.jpg", std::string()}) {
    const auto outcome = scan(folder);
    EXPECT_FALSE(outcome.answer.ok) << folder;
    EXPECT_EQ(outcome.answer.text, "Folder does not exist.") << folder;
  }
}

TEST(ScanAlbumsCommand, ArgumentErrors) {
  struct Case {
    Json args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Json::object(), "invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder"},
      {Json{{"Folder", "/tmp"}}, "invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder"},
      {Json{{"folder", 1}}, "invalid args `folder` for command `scan_albums`: invalid type: integer `1`, expected a string"},
      {Json::array({"/tmp"}), "invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder"},
  };
  for (const Case& c : cases) {
    const auto outcome = fixtures::call_command("scan_albums", c.args);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_EQ(outcome.answer.text, c.text) << c.args.dump();
  }
}

}  // namespace
}  // namespace velmora
