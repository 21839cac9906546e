// The file layer on real files in a temporary folder.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os_error.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Sandbox {
  fs::path root;
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "velmora-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    root = pattern;
  }
  ~Sandbox() { fs::remove_all(root); }
  std::string operator/(const std::string& rel) const { return (root / rel).string(); }
};

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
size_t entry_count(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OsPath, RefusesNulAndEmptyTextsAsMissingFiles) {
  const std::string cases[] = {"", std::string("a\0b", 3), std::string("/tmp/x\0", 7)};
  for (const std::string& text : cases) {
    Result<const char*> path = os_path(text);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.os_code(), ENOENT);
    EXPECT_EQ(path.error(), os_error_text(ENOENT));
  }
  EXPECT_STREQ(*os_path("/tmp/x"), "/tmp/x");
}

TEST(CreateFolderTree, EdgePaths) {
  Sandbox box;
  write(box.root / "file", "x");
  fs::create_directory(box.root / "have");
  struct Case {
    std::string path;
    int os_code;  // 0: success
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {box / "have", 0, {}},
      {box / "have/", 0, {}},
      {box / "a/b/c", 0, {box / "a", box / "a/b", box / "a/b/c"}},
      {box / "t//u/", 0, {box / "t/", box / "t//u"}},
      {box / "d1/d2/.", 0, {box / "d1", box / "d1/d2"}},
      {box / "file", EEXIST, {}},
      {box / "file/inner", ENOTDIR, {}},
      {box / "file/inner/deeper", ENOTDIR, {}},
      {"", ENOENT, {}},
      {box / "n" + std::string(1, '\0') + "x", ENOENT, {}},
  };
  for (const Case& c : cases) {
    auto made = create_folder_tree(c.path);
    if (c.os_code == 0) {
      ASSERT_TRUE(made) << c.path << ": " << made.error();
      EXPECT_TRUE(fs::is_directory(c.path)) << c.path;
      EXPECT_EQ(*made, c.made) << c.path;
    } else {
      ASSERT_FALSE(made) << c.path;
      EXPECT_EQ(made.os_code(), c.os_code) << c.path;
    }
  }
  EXPECT_FALSE(fs::exists(box.root / "n"));
}

TEST(CreateFolderTree, GivesTheFoldersItMadeSoAFailedWriteCanTakeThemBack) {
  Sandbox box;
  auto made = create_folder_tree(box / "a/b/c");
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, (std::vector<std::string>{box / "a", box / "a/b", box / "a/b/c"}));
  remove_created_folders(*made);
  EXPECT_EQ(entry_count(box.root), 0u);
}

TEST(ReplaceFile, WritesBesideAndRenamesOverWhateverStandsThere) {
  Sandbox box;
  write(box.root / "outside.txt", "keep");
  ASSERT_EQ(::mkfifo((box.root / "pipe").c_str(), 0600), 0);
  Result<Fd> folder = open_path(box.root.string(), OpenMode::folder);
  ASSERT_TRUE(folder);
  const struct {
    std::string name;
    void (*make)(const fs::path& box);
  } cases[] = {
      {"plain", [](const fs::path&) {}},
      {"old", [](const fs::path& b) { write(b / "old", std::string(5000, 'x')); }},
      {"link", [](const fs::path& b) { fs::create_symlink(b / "outside.txt", b / "link"); }},
      {"hard", [](const fs::path& b) { fs::create_hard_link(b / "outside.txt", b / "hard"); }},
      {"pipe", [](const fs::path&) {}},
      // A name at the system's limit still gets a fresh name beside it.
      {std::string(255, 'n'), [](const fs::path&) {}},
  };
  for (const auto& c : cases) {
    c.make(box.root);
    ASSERT_TRUE(replace_file(*folder, c.name, bytes_of("new"))) << c.name;
    EXPECT_FALSE(fs::is_symlink(box.root / c.name)) << c.name;
    EXPECT_EQ(read(box.root / c.name), "new") << c.name;
    EXPECT_EQ(read(box.root / "outside.txt"), "keep") << c.name;
  }
  EXPECT_EQ(entry_count(box.root), 7u);  // the six names and outside.txt: no fresh file left
}

TEST(ReplaceFile, AFailureLeavesTheOldEntryAndNoFreshFile) {
  Sandbox box;
  fs::create_directories(box.root / "busy/inner");
  Result<Fd> folder = open_path(box.root.string(), OpenMode::folder);
  ASSERT_TRUE(folder);
  Status failed = replace_file(*folder, "busy", bytes_of("x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.os_code(), EISDIR);
  EXPECT_EQ(entry_count(box.root), 1u);
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_EQ(replace_file(*folder, bad, bytes_of("x")).os_code(), ENOENT) << bad;
}

TEST(OpenSubfolder, NeverEntersALink) {
  Sandbox box;
  fs::create_directories(box.root / "in/A");
  fs::create_directories(box.root / "out");
  fs::create_directory_symlink(box.root / "out", box.root / "in/B");
  Result<Fd> in = open_path(box / "in", OpenMode::folder);
  ASSERT_TRUE(in);
  EXPECT_TRUE(open_subfolder(*in, "A", false));
  EXPECT_TRUE(open_subfolder(*in, "", false));
  for (bool create : {false, true}) {
    Result<Fd> linked = open_subfolder(*in, "B/new", create);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.os_code(), ENOTDIR);
  }
  EXPECT_TRUE(open_subfolder(*in, "C/D", true));
  EXPECT_TRUE(fs::is_directory(box.root / "in/C/D"));
  EXPECT_EQ(entry_count(box.root / "out"), 0u);
  EXPECT_EQ(open_subfolder(*in, "..", true).os_code(), ENOENT);
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  Sandbox box;
  ASSERT_EQ(::mkfifo((box.root / "pipe").c_str(), 0600), 0);
  write(box.root / "f", "abc");
  Result<Fd> pipe = open_path(box / "pipe", OpenMode::read);
  ASSERT_TRUE(pipe);
  EXPECT_EQ(read_regular_file(*pipe).error(), kNotRegularFileText);
  Result<Fd> folder = open_path(box.root.string(), OpenMode::read);
  ASSERT_TRUE(folder);
  EXPECT_EQ(read_regular_file(*folder).os_code(), EISDIR);
  Result<Fd> file = open_path(box / "f", OpenMode::read);
  ASSERT_TRUE(file);
  auto bytes = read_regular_file(*file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
}

// A predictable name in a shared folder may already be taken by someone else: the folder is
// made exclusively under the next name, private to the user, and what was there stays.
TEST(CreatePrivateFolder, TakesAFreshNameWhenTheFirstIsTaken) {
  Sandbox box;
  fs::create_directories(box.root / "elsewhere");
  const struct {
    const char* name;
    void (*occupy)(const fs::path& taken, const fs::path& elsewhere);
  } cases[] = {
      {"folder", [](const fs::path& taken, const fs::path&) { fs::create_directory(taken); }},
      {"link to a folder", [](const fs::path& taken, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, taken); }},
      {"file", [](const fs::path& taken, const fs::path&) { write(taken, "x"); }},
  };
  static int calls;
  for (const auto& c : cases) {
    fs::remove_all(box.root / "shared");
    fs::create_directories(box.root / "shared");
    c.occupy(box.root / "shared/base_0", box.root / "elsewhere");
    const auto before_taken = fs::symlink_status(box.root / "shared/base_0").type();
    Result<Fd> shared = open_path(box / "shared", OpenMode::folder);
    ASSERT_TRUE(shared);
    calls = 0;
    Result<std::string> made = create_private_folder(*shared, [] { return "base_" + std::to_string(calls++); });
    ASSERT_TRUE(made) << c.name << ": " << made.error();
    EXPECT_EQ(*made, "base_1") << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat((box.root / "shared/base_1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
    EXPECT_EQ(fs::symlink_status(box.root / "shared/base_0").type(), before_taken) << c.name;
    EXPECT_EQ(entry_count(box.root / "elsewhere"), 0u) << c.name;
  }
}

}  // namespace
}  // namespace velmora
