// The system error text: the system's message, then " (os error N)".
#include "platform/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velmora {
namespace {

TEST(OsErrorText, GivesTheMessageAndTheCode) {
  const std::vector<std::pair<int, std::string>> cases = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EACCES, "Permission denied (os error 13)"},
      {EEXIST, "File exists (os error 17)"},
      {ENOTDIR, "Not a directory (os error 20)"},
      {EISDIR, "Is a directory (os error 21)"},
      {ENOSPC, "No space left on device (os error 28)"},
      {99999, "Unknown error 99999 (os error 99999)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(os_error_text(code), text) << code;
}

TEST(OsErrorText, ReadsTheCurrentErrno) {
  errno = ENOTEMPTY;
  EXPECT_EQ(last_os_error_text(), "Directory not empty (os error 39)");
}

}  // namespace
}  // namespace velmora
