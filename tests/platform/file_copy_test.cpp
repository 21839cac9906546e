// Copying a file for a move across file systems, on real files.
#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "compress/fixtures.h"
#include "folder_snapshot.h"
#include "platform/files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(CopyFile, SameBytesPermissionsAndTimes) {
  fixtures::TempFolder from, to;
  std::string bytes(3 * (1 << 20) + 5, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  fixtures::write_file(from / "x.jpg", bytes);
  ASSERT_EQ(::chmod((from / "x.jpg").c_str(), 0640), 0);
  const timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (from / "x.jpg").c_str(), times, 0), 0);
  Result<Fd> source = open_path(from.path(), OpenMode::location), target = open_path(to.path(), OpenMode::location);
  ASSERT_TRUE(source && target);

  ASSERT_TRUE(copy_file(source->get(), "x.jpg", target->get(), "y.jpg"));
  EXPECT_EQ(fixtures::read_file(to / "y.jpg"), bytes);
  struct stat copied {};
  ASSERT_EQ(::stat((to / "y.jpg").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 07777, 0640u);
  EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
  EXPECT_EQ(fixtures::read_file(from / "x.jpg"), bytes) << "the original stays";
}

// Only a name not yet taken is copied to, and only a regular file or a link is copied; a copy
// that cannot be made leaves nothing behind.
TEST(CopyFile, RefusalsLeaveNothingBehind) {
  fixtures::TempFolder tmp;
  fixtures::write_file(tmp / "x.jpg", "x");
  fixtures::write_file(tmp / "taken.jpg", "theirs");
  fs::create_symlink(tmp / "elsewhere.jpg", tmp / "dangling.jpg");
  fs::create_directories(tmp / "folder");
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  Result<Fd> folder = open_path(tmp.path(), OpenMode::location);
  ASSERT_TRUE(folder);
  const auto before = test_files::snapshot(tmp.path());
  const struct {
    const char* from;
    const char* to;
    int os_code;  // 0: the refusal is a text of the layer
  } cases[] = {
      {"x.jpg", "taken.jpg", EEXIST},
      {"x.jpg", "dangling.jpg", EEXIST},
      {"folder", "copy", EISDIR},
      {"pipe", "copy", 0},
      {"missing.jpg", "copy", ENOENT},
  };
  for (const auto& c : cases) {
    Status copied = copy_file(folder->get(), c.from, folder->get(), c.to);
    ASSERT_FALSE(copied) << c.from;
    EXPECT_EQ(copied.os_code(), c.os_code) << c.from;
    if (c.os_code == 0) EXPECT_EQ(copied.error(), kNotRegularFileText);
  }
  EXPECT_EQ(test_files::snapshot(tmp.path()), before);
  EXPECT_FALSE(fs::exists(tmp / "elsewhere.jpg"));
}

}  // namespace
}  // namespace velmora
