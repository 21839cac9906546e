#pragma once
// Recursive folder walk: depth-first, entries in the order the file system lists them, links
// below the root not entered (the root itself is followed), unreadable entries skipped.
#include <functional>
#include <string>
#include <vector>

namespace velmora {

enum class EntryKind { File, Directory, Other };

struct WalkEntry {
  std::string path;                // the root text, then each name after a "/"
  std::vector<std::string> parts;  // the names below the root (empty for the root itself)
  EntryKind kind = EntryKind::Other;  // with links followed; Other when metadata can't be read
};

// Calls `visit` for the root, then for every entry below it.
void walk_tree(const std::string& root, const std::function<void(const WalkEntry&)>& visit);

}  // namespace velmora
