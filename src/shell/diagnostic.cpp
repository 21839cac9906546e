#include "shell/diagnostic.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace velmora::shell {

void write_diagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to report it
    written += static_cast<size_t>(n);
  }
}

}  // namespace velmora::shell
