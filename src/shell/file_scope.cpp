#include "shell/file_scope.h"

#include <glib.h>
#include <limits.h>
#include <stdlib.h>

#include <array>

#include "platform/files.h"
#include "shell/grants.h"

namespace velmora::shell {
namespace {

std::vector<std::string> split_segments(std::string_view path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::string join_segments(const std::vector<std::string>& segments) {
  std::string path;
  for (const auto& s : segments) path += "/" + s;
  return path.empty() ? "/" : path;
}

std::string join_folder(const char* base, std::string_view identifier) {
  gchar* joined = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string path = normalize_absolute_path(joined);
  g_free(joined);
  return path;
}

// The path with symbolic links resolved: the deepest existing ancestor through realpath, the
// rest as written.
std::string resolve_links(const std::string& normalized) {
  std::vector<std::string> segments = split_segments(normalized);
  for (size_t keep = segments.size() + 1; keep-- > 0;) {
    const std::vector<std::string> head(segments.begin(), segments.begin() + static_cast<long>(keep));
    char resolved[PATH_MAX];
    if (realpath(join_segments(head).c_str(), resolved) == nullptr) continue;
    std::string path = resolved;
    for (size_t i = keep; i < segments.size(); ++i) path += (path == "/" ? "" : "/") + segments[i];
    return normalize_absolute_path(path);
  }
  return normalized;
}

}  // namespace

FileScopePatterns FileScopePatterns::from_json(const Json& data) {
  FileScopePatterns patterns;
  for (const auto& p : data.at("allow")) patterns.allow.push_back(p.get<std::string>());
  for (const auto& p : data.at("deny")) patterns.deny.push_back(p.get<std::string>());
  return patterns;
}

AppFolders app_folders(std::string_view identifier) {
  AppFolders folders;
  folders.config = join_folder(g_get_user_config_dir(), identifier);
  folders.data = join_folder(g_get_user_data_dir(), identifier);
  folders.local_data = folders.data;
  folders.cache = join_folder(g_get_user_cache_dir(), identifier);
  folders.log = folders.data + "/logs";
  return folders;
}

std::string normalize_absolute_path(std::string_view path) {
  std::vector<std::string> out;
  for (auto& segment : split_segments(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(segment));
  }
  return join_segments(out);
}

bool segment_matches(std::string_view pattern, std::string_view segment) {
  return window_pattern_matches(pattern, segment);
}

FileScope::FileScope(const FileScopePatterns& patterns, const AppFolders& folders) : folders_(folders) {
  resolved_folders_ = AppFolders{resolve_links(folders.config), resolve_links(folders.data),
                                 resolve_links(folders.local_data), resolve_links(folders.cache),
                                 resolve_links(folders.log)};
  for (const auto& p : patterns.allow) {
    for (auto& e : expand(p)) allow_.push_back(std::move(e));
  }
  for (const auto& p : patterns.deny) {
    for (auto& e : expand(p)) deny_.push_back(std::move(e));
  }
}

// One pattern per form of its folder (as configured and with links resolved).
std::vector<FileScope::Pattern> FileScope::expand(const std::string& text) const {
  struct Variable {
    std::string_view name;
    const std::string AppFolders::*folder;
  };
  static constexpr std::array<Variable, 5> variables{{{"$APPCONFIG", &AppFolders::config},
                                                      {"$APPDATA", &AppFolders::data},
                                                      {"$APPLOCALDATA", &AppFolders::local_data},
                                                      {"$APPCACHE", &AppFolders::cache},
                                                      {"$APPLOG", &AppFolders::log}}};
  std::vector<std::string> segments = split_segments(text);
  std::vector<Pattern> expanded;
  for (const AppFolders* folders : {&folders_, &resolved_folders_}) {
    Pattern pattern;
    for (const auto& segment : segments) {
      const Variable* variable = nullptr;
      for (const auto& v : variables) {
        if (segment == v.name) variable = &v;
      }
      if (variable) {
        for (auto& s : split_segments(folders->*(variable->folder))) {
          pattern.segments.push_back(std::move(s));
          pattern.literal.push_back(true);
        }
      } else {
        pattern.segments.push_back(segment);
        pattern.literal.push_back(false);
      }
    }
    expanded.push_back(std::move(pattern));
  }
  return expanded;
}

bool FileScope::matches(const Pattern& pattern, const std::vector<std::string>& path) {
  // table[i][j]: the first i pattern segments match the first j path segments.
  const size_t n = pattern.segments.size(), m = path.size();
  std::vector<std::vector<bool>> table(n + 1, std::vector<bool>(m + 1, false));
  table[0][0] = true;
  for (size_t i = 1; i <= n; ++i) {
    const std::string& seg = pattern.segments[i - 1];
    const bool any_depth = !pattern.literal[i - 1] && seg == "**";
    for (size_t j = 0; j <= m; ++j) {
      if (any_depth) {
        table[i][j] = table[i - 1][j] || (j > 0 && table[i][j - 1]);
      } else if (j > 0) {
        const bool same = pattern.literal[i - 1] ? seg == path[j - 1] : segment_matches(seg, path[j - 1]);
        table[i][j] = table[i - 1][j - 1] && same;
      }
    }
  }
  return table[n][m];
}

bool FileScope::admits(std::string_view path) const {
  // The path the system would see: a NUL byte would cut it after the check.
  if (!os_path(std::string(path)) || path.front() != '/') return false;
  const std::string normalized = normalize_absolute_path(path);
  const std::string resolved = resolve_links(normalized);
  bool allowed = false;
  for (const std::string* candidate : {&normalized, &resolved}) {
    const auto segments = split_segments(*candidate);
    for (const auto& deny : deny_) {
      if (matches(deny, segments)) return false;
    }
    for (const auto& allow : allow_) {
      if (matches(allow, segments)) allowed = true;
    }
  }
  return allowed;
}

}  // namespace velmora::shell
