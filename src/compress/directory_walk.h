#pragma once
// Recursive folder walk: depth-first, entries in the order the file system lists them, links
// below the root not entered (the root itself is followed), unreadable entries skipped.
#include <functional>
#include <string>
#include <vector>

#include "platform/path_walk.h"

namespace velmora {

enum class EntryKind { File, Directory, Other };

struct WalkEntry {
  std::string path;                // the root text, then each name after a "/"
  std::vector<std::string> parts;  // the names below the root (empty for the root itself)
  EntryKind kind = EntryKind::Other;  // with links followed; Other when metadata can't be read
};

// Whether an entry's kind is that of what a link points at (the scan) or of the link itself,
// which is then neither a file nor a folder (the temp folder, where only our own files count).
// A link that leads into a denied place is never followed: it counts as a file, and whoever
// opens it is refused.
enum class Links { follow, as_entries };

// Calls `visit` for the root, then for every entry below it. The root is always followed, and
// walks nothing when it leads into a denied place.
void walk_tree(const std::string& root, Links links, const DeniedPlaces& denied,
               const std::function<void(const WalkEntry&)>& visit);

}  // namespace velmora
