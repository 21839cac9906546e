#include "shell/diagnostic.h"

#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace velmora::shell {

void write_diagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  // Nowhere to report it when the error stream cannot take it.
  (void)write_all(STDERR_FILENO, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora::shell
