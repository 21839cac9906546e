#include "shell/scheme_paths.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora::shell {
namespace {

bool has_key(const EmbeddedFileTable& table, std::string_view key) {
  const auto files = table.list_files();
  return std::any_of(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.key == key; });
}

std::string_view extension_of(std::string_view key) {
  const size_t slash = key.find_last_of('/');
  const size_t dot = key.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot);
}

}  // namespace

std::string resolve_request_key(const EmbeddedFileTable& table, std::string_view path) {
  if (path.empty()) return std::string(kPageKey);
  const std::string as_is(path);
  for (const std::string& candidate :
       {as_is, as_is + ".html", as_is + (as_is.ends_with('/') ? "index.html" : "/index.html")}) {
    if (has_key(table, candidate)) return candidate;
  }
  return std::string(kPageKey);
}

std::string content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  const std::string_view extension = extension_of(key);
  for (const auto& [ext, type] : types) {
    if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

bool is_page_key(std::string_view key) { return extension_of(key) == ".html"; }

}  // namespace velmora::shell
