#include <fcntl.h>
#include <sys/stat.h>

#include "report/file_move.h"
#include "report/folder_walk.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

Fd open_dir(const fs::path& path) { return Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); }

dev_t device_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::string sample_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2246822519u) >> 11);
  return bytes;
}

TEST(FileMoveTest, AcrossTwoFileSystemsTheCopyTakesOver) {
  if (!fs::is_directory("/dev/shm") || device_of("/dev/shm") == device_of(user_temp_dir())) {
    GTEST_SKIP() << "/dev/shm is not another file system than the temp folder here";
  }
  TempFolder from;
  TempFolder to("/dev/shm");
  const std::string bytes = sample_bytes(2 * (1 << 20) + 7);
  write_file(from / "x.jpg", bytes);
  const Fd from_dir = open_dir(from.path());
  const Fd to_dir = open_dir(to.path());

  const MoveOutcome outcome = move_file(system_file_ops(), from_dir.get(), "x.jpg", to_dir.get(), "x.jpg");
  EXPECT_EQ(outcome.kind, MoveOutcome::copied);
  EXPECT_FALSE(fs::exists(from / "x.jpg"));
  EXPECT_EQ(read_file(to / "x.jpg"), bytes);
}

TEST(FileMoveTest, SameFileSystemRenames) {
  TempFolder folder;
  write_file(folder / "a/x.jpg", "x");
  fs::create_directories(folder / "b");
  const Fd a = open_dir(folder / "a");
  const Fd b = open_dir(folder / "b");
  const MoveOutcome outcome = move_file(system_file_ops(), a.get(), "x.jpg", b.get(), "y.jpg");
  EXPECT_EQ(outcome.kind, MoveOutcome::renamed);
  EXPECT_EQ(read_file(folder / "b/y.jpg"), "x");
  EXPECT_FALSE(fs::exists(folder / "a/x.jpg"));
}

TEST(FileMoveTest, ExistingDestinationIsNeverReplaced) {
  TempFolder folder;
  write_file(folder / "x.jpg", "mine");
  write_file(folder / "y.jpg", "theirs");
  const Fd dir = open_dir(folder.path());
  const MoveOutcome outcome = move_file(system_file_ops(), dir.get(), "x.jpg", dir.get(), "y.jpg");
  EXPECT_EQ(outcome.kind, MoveOutcome::failed);
  EXPECT_EQ(outcome.error.os_code, EEXIST);
  EXPECT_EQ(read_file(folder / "x.jpg"), "mine");
  EXPECT_EQ(read_file(folder / "y.jpg"), "theirs");
}

TEST(FileMoveTest, LinkIsCopiedAsTheLink) {
  TempFolder folder;
  write_file(folder / "target.jpg", "target");
  fs::create_symlink(folder / "target.jpg", folder / "link.jpg");
  const Fd dir = open_dir(folder.path());
  ASSERT_TRUE(copy_file(dir.get(), "link.jpg", dir.get(), "copy.jpg"));
  EXPECT_TRUE(fs::is_symlink(folder / "copy.jpg"));
  EXPECT_EQ(fs::read_symlink(folder / "copy.jpg"), folder / "target.jpg");
}

TEST(FileMoveTest, FailedCopyLeavesNoDestination) {
  TempFolder folder;
  fs::create_directories(folder / "not-a-file");
  const Fd dir = open_dir(folder.path());
  EXPECT_EQ(copy_file(dir.get(), "not-a-file", dir.get(), "copy.jpg").os_code(), EISDIR);
  EXPECT_FALSE(fs::exists(folder / "copy.jpg"));
  EXPECT_EQ(copy_file(dir.get(), "missing.jpg", dir.get(), "copy.jpg").os_code(), ENOENT);
  EXPECT_FALSE(fs::exists(folder / "copy.jpg"));
}

TEST(FolderWalkTest, CreatesMissingFoldersAndRefusesLinksAndFiles) {
  TempFolder sandbox;
  fs::create_directories(sandbox / "root/real");
  fs::create_directories(sandbox / "outside");
  write_file(sandbox / "root/file", "f");
  fs::create_directory_symlink(sandbox / "outside", sandbox / "root/link");
  const DeniedPlaces none;
  const HeldFolder root{open_dir(sandbox / "root"), fs::canonical(sandbox / "root").string(), &none};
  FolderWalker walker(root);

  EXPECT_TRUE(walker.open({"real", "", "."}));
  EXPECT_EQ(walker.open({"missing"}).os_code(), ENOENT);
  EXPECT_FALSE(walker.open({"link"}));
  EXPECT_EQ(walker.open({".."}).os_code(), ENOENT);
  EXPECT_TRUE(walker.create({"real", "a", "b"}));
  EXPECT_TRUE(fs::is_directory(sandbox / "root/real/a/b"));
  EXPECT_EQ(walker.create({"link", "deleted"}).os_code(), EEXIST);
  EXPECT_EQ(walker.create({"file", "deleted"}).os_code(), EEXIST);
  EXPECT_TRUE(fs::is_empty(sandbox / "outside"));
}

}  // namespace
}  // namespace velmora::report
