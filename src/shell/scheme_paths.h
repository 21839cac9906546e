#pragma once
// Which embedded file answers a request of the shell's own scheme, and as what.
#include <string>
#include <string_view>

#include "shell/embedded_files.h"

namespace velmora::shell {

inline constexpr std::string_view kPageKey = "/index.html";

// The path itself when it is a key, else the path with ".html", else with "/index.html",
// else the page; an empty path is the page.
std::string resolve_request_key(const EmbeddedFileTable& table, std::string_view path);

// "text/html", "text/css", "text/javascript", … by the key's extension.
std::string content_type_for(std::string_view key);

bool is_page_key(std::string_view key);

}  // namespace velmora::shell
