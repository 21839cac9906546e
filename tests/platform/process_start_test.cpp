// A prepared process outlives a write past its file-size limit: the write fails instead.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process_start.h"

namespace velmora {
namespace {

// Writes 4 KiB under a 1 KiB file-size limit; exits 0 when the write past the limit failed
// with EFBIG.
void write_past_the_limit(const std::string& path) {
  const rlimit limit{1024, 1024};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::_Exit(3);
  char block[4096] = {};
  const ssize_t first = ::write(fd, block, sizeof block);  // stops at the limit
  const ssize_t second = ::write(fd, block, sizeof block);
  std::_Exit(first == 1024 && second < 0 && errno == EFBIG ? 0 : 4);
}

void prepared_then_write(const std::string& path) {
  prepare_process();
  write_past_the_limit(path);
}

using ProcessStartDeathTest = ::testing::Test;

TEST_F(ProcessStartDeathTest, AWritePastTheFileSizeLimitFailsWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = (std::filesystem::temp_directory_path() / ("velmora-fsize-" + std::to_string(::getpid()))).string();
  EXPECT_EXIT(prepared_then_write(path), ::testing::ExitedWithCode(0), "");
  // Unprepared, the system ends the process.
  EXPECT_EXIT(write_past_the_limit(path), ::testing::KilledBySignal(SIGXFSZ), "");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmora
