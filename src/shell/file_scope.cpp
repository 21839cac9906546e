#include "shell/file_scope.h"

#include <glib.h>

#include <array>

#include "platform/files.h"
#include "platform/path_walk.h"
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

// Where a folder really is, its links resolved; a folder not made yet is where it would be.
std::string real_folder(const std::string& folder) { return walk_path(folder, PathEnd::follow).real_path; }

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

FileScope::FileScope(const FileScopePatterns& patterns, const AppFolders& folders)
    : folders_{real_folder(folders.config), real_folder(folders.data), real_folder(folders.local_data),
               real_folder(folders.cache), real_folder(folders.log)} {
  for (const auto& p : patterns.allow) allow_.push_back(expand(p));
  for (const auto& p : patterns.deny) deny_.push_back(expand(p));
}

// A pattern matches real paths: its folders are taken with their links resolved.
FileScope::Pattern FileScope::expand(const std::string& text) const {
  struct Variable {
    std::string_view name;
    const std::string AppFolders::*folder;
  };
  static constexpr std::array<Variable, 5> variables{{{"$APPCONFIG", &AppFolders::config},
                                                      {"$APPDATA", &AppFolders::data},
                                                      {"$APPLOCALDATA", &AppFolders::local_data},
                                                      {"$APPCACHE", &AppFolders::cache},
                                                      {"$APPLOG", &AppFolders::log}}};
  Pattern pattern;
  for (const auto& segment : split_segments(text)) {
    const Variable* variable = nullptr;
    for (const auto& v : variables) {
      if (segment == v.name) variable = &v;
    }
    if (variable) {
      for (auto& s : split_segments(folders_.*(variable->folder))) {
        pattern.segments.push_back(std::move(s));
        pattern.literal.push_back(true);
      }
    } else {
      pattern.segments.push_back(segment);
      pattern.literal.push_back(false);
    }
  }
  return pattern;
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
  return admits_real_path(walk_path(path, PathEnd::follow).real_path);
}

bool FileScope::admits_real_path(std::string_view real_path) const {
  const auto segments = split_segments(real_path);
  for (const auto& deny : deny_) {
    if (matches(deny, segments)) return false;
  }
  for (const auto& allow : allow_) {
    if (matches(allow, segments)) return true;
  }
  return false;
}

}  // namespace velmora::shell
