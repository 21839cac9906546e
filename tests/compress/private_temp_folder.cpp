// Every run of this test program has a temp folder of its own. The cover commands make their
// folders in the user's temp folder, and the cover tests look there for what they made: run
// side by side (ctest -j), two of them would see, and clean away, each other's folders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

class PrivateTempFolder : public ::testing::Environment {
 public:
  // Before any test asks for the temp folder: it is read once and kept.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-compress-tests.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // Open to everyone as the system's temp folder is: some tests work in it as another user.
    ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
    ASSERT_EQ(::setenv("TMPDIR", folder_.c_str(), 1), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

const ::testing::Environment* const kPrivateTempFolder = ::testing::AddGlobalTestEnvironment(new PrivateTempFolder);

}  // namespace
