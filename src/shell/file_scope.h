#pragma once
// Which paths the file-system service may touch: allow and deny path patterns over the
// per-user application folders.
#include <string>
#include <string_view>
#include <vector>

#include "host/json.h"

namespace velmora::shell {

struct FileScopePatterns {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  static FileScopePatterns from_json(const Json& data);  // {"allow": [...], "deny": [...]}
};

// The per-user application folders named by the identifier (XDG base directories).
struct AppFolders {
  std::string config;      // $APPCONFIG
  std::string data;        // $APPDATA
  std::string local_data;  // $APPLOCALDATA
  std::string cache;       // $APPCACHE
  std::string log;         // $APPLOG
};

AppFolders app_folders(std::string_view identifier);

// Removes ".", empty segments and ".." (never above the root); the path must be absolute.
std::string normalize_absolute_path(std::string_view path);

class FileScope {
 public:
  FileScope(const FileScopePatterns& patterns, const AppFolders& folders);

  // True when what the absolute path names, its links resolved the way the system resolves
  // them, is admitted (see platform/path_walk.h); never judged on the text alone.
  bool admits(std::string_view path) const;

  // True when an allow pattern matches a real path (no links, "." or "..") and no deny
  // pattern does.
  bool admits_real_path(std::string_view real_path) const;

 private:
  struct Pattern {
    std::vector<std::string> segments;
    std::vector<bool> literal;  // segments that came from a folder variable match exactly
  };
  Pattern expand(const std::string& pattern) const;
  static bool matches(const Pattern& pattern, const std::vector<std::string>& path_segments);

  AppFolders folders_;  // with their links resolved
  std::vector<Pattern> allow_;
  std::vector<Pattern> deny_;
};

// A glob over one path segment: "*" any run of characters, "?" one character.
bool segment_matches(std::string_view pattern, std::string_view segment);

}  // namespace velmora::shell
