#pragma once
// The one writer of the program's diagnostic lines on the standard error stream. A line is
// written as given, whole, in one write, from any thread.
#include <stdexcept>
#include <string_view>

namespace velmora::shell {

void write_diagnostic(std::string_view line);

// A failure that ends the start-up. Its text is the whole line to write; the program's entry
// writes it and ends the process with kStartupFailureExit.
struct StartupFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kStartupFailureExit = 101;

}  // namespace velmora::shell
