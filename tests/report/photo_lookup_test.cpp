#include "report/moves.h"
#include "report/photo_lookup.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// An originals folder inside a sandbox that also holds files outside it.
class PhotoLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Ceremony/IMG_1.jpg", "Ceremony/Sub/IMG_2.jpeg", "IMG_3.jpg", "Ceremony/IMG_4.jpg",
                             "Ceremony/IMG_4.jpeg", "Ceremony/IMG_5.JPG", "Ceremony/IMG_6.JPEG", "Ceremony/IMG_7.png",
                             "Ceremony/IMG.jpg", "Ceremony/.hidden.jpg", "Ceremony/dot.jpg", "C:/x.jpg"}) {
      write_file(originals / file, file);
    }
    fs::create_directories(originals / "Ceremony/Folder.jpg");
    write_file(sandbox / "outside.jpg", "outside");
    write_file(sandbox / "outside-dir/IMG_8.jpg", "outside");
    fs::create_directory_symlink(sandbox / "outside-dir", originals / "Linked");
    fs::create_symlink(sandbox / "outside.jpg", originals / "Ceremony/LINK.jpg");
    fs::create_symlink(sandbox / "gone.jpg", originals / "Ceremony/DANGLING.jpg");
  }

  // The preview looks through folder listings instead of asking for each name; both must agree.
  std::optional<std::string> find(std::string_view path) {
    auto found = find_source_jpeg(originals.string(), path, DeniedPlaces{});
    auto preview = preview_move(originals.string(), {Entry{"a", std::string(path), "f"}}, DeniedPlaces{});
    EXPECT_TRUE(preview.ok());
    if (preview.ok()) EXPECT_EQ(preview->total_found, found ? 1u : 0u) << path;
    return found;
  }
  std::string at(const std::string& relative) { return originals.string() + "/" + relative; }

  TempFolder sandbox;
  fs::path originals = sandbox / "originals";
};

TEST_F(PhotoLookupTest, ReplacesTheExtensionWithEachCandidate) {
  const struct {
    const char* path;
    const char* found;
  } cases[] = {
      {"Ceremony/IMG_1", "Ceremony/IMG_1.jpg"},
      {"Ceremony/IMG_1.jpg", "Ceremony/IMG_1.jpg"},
      {"Ceremony/IMG_1.CR2", "Ceremony/IMG_1.jpg"},
      {"Ceremony\\IMG_1", "Ceremony/IMG_1.jpg"},
      {"Ceremony/Sub/IMG_2", "Ceremony/Sub/IMG_2.jpeg"},
      {"Ceremony//Sub/./IMG_2", "Ceremony//Sub/./IMG_2.jpeg"},
      {"IMG_3", "IMG_3.jpg"},
      {"Ceremony/IMG_4", "Ceremony/IMG_4.jpg"},
      {"Ceremony/IMG_5", "Ceremony/IMG_5.JPG"},
      {"Ceremony/IMG_6.tif", "Ceremony/IMG_6.JPEG"},
      {"Ceremony/IMG.1", "Ceremony/IMG.jpg"},
      {"Ceremony/.hidden", "Ceremony/.hidden.jpg"},
      {"Ceremony/dot.", "Ceremony/dot.jpg"},
      {"Ceremony/LINK", "Ceremony/LINK.jpg"},  // a link in the last place is followed for the test
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.path), at(c.found)) << c.path;
  }
}

TEST_F(PhotoLookupTest, FindsNothingThatIsNoRegularFile) {
  for (const char* path : {"Ceremony/IMG_7", "Ceremony/Folder", "Ceremony/DANGLING", "Ceremony/missing", "Nope/IMG_1",
                           "ceremony/IMG_1", "Ceremony/IMG_1/x"}) {
    EXPECT_EQ(find(path), std::nullopt) << path;
  }
}

TEST_F(PhotoLookupTest, NeverLooksOutsideTheFolder) {
  const std::string outside_absolute = (sandbox / "outside").string();
  for (const std::string path :
       {std::string("../outside"), outside_absolute, "\\" + outside_absolute, std::string("C:/x"), std::string("c:x"),
        std::string("Ceremony/../../outside"), std::string("Ceremony\\..\\..\\outside"), std::string("Ceremony/.."),
        std::string("."), std::string("Ceremony/"), std::string("Ceremony\\"), std::string("Ceremony/."),
        std::string(""), std::string("Linked/IMG_8"), std::string("Ceremony/IMG_1\0/../../outside", 29)}) {
    EXPECT_EQ(find(path), std::nullopt) << path;
  }
}

TEST_F(PhotoLookupTest, DisplayPathAddsNoSecondSeparator) {
  EXPECT_EQ(find_source_jpeg(originals.string() + "/", "IMG_3", DeniedPlaces{}), at("IMG_3.jpg"));
}

TEST_F(PhotoLookupTest, FolderThatIsNoFolderFindsNothing) {
  EXPECT_EQ(find_source_jpeg(at("IMG_3.jpg"), "IMG_3", DeniedPlaces{}), std::nullopt);
  EXPECT_EQ(find_source_jpeg(at("missing"), "IMG_3", DeniedPlaces{}), std::nullopt);
  EXPECT_EQ(find_source_jpeg("", "IMG_3", DeniedPlaces{}), std::nullopt);
}

TEST(PathRulesTest, RefusesWhatCannotNameAFileInside) {
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"A/x", true},   {"x", true},      {"A/./x", true},  {"..x", true},   {"A/...", true}, {"1:x", true},
      {"/x", false},   {"\\x", false},   {"C:/x", false},  {"z:", false},   {"..", false},   {"A/../x", false},
      {"A\\..", false}, {"A/", false},   {"A\\", false},   {".", false},    {"A/.", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_file_inside(c.path), c.inside) << c.path;
}

TEST(PathRulesTest, ReplacesTheLastDottedPart) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {{"IMG_1", "IMG_1.jpg"}, {"IMG_1.CR2", "IMG_1.jpg"}, {"a.b.c", "a.b.jpg"},
               {".hidden", ".hidden.jpg"}, {"x.", "x.jpg"},       {"..x", "..jpg"}};
  for (const auto& c : cases) EXPECT_EQ(with_extension(c.name, "jpg"), c.expected) << c.name;
}

}  // namespace
}  // namespace velmora::report
