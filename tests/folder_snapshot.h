#pragma once
// What a folder holds, to show that a call left it as it was.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace velmora::test_files {

// Every entry below `root`, keyed by relative path: "file <bytes>", "link <target>", "folder",
// or "other" (a FIFO, socket or device, never opened).
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[rel] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      entries[rel] = "file " + content.str();
    } else {
      entries[rel] = it->is_directory() ? "folder" : "other";
    }
  }
  return entries;
}

}  // namespace velmora::test_files
