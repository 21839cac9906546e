#pragma once
// Recursive folder walk: depth-first, entries in the order the file system lists them, links
// below the root not entered (the root itself is followed), unreadable entries skipped. Below
// the root everything is reached from the folder held at the start (see HeldFolder), so the
// denied places are not there and a folder swapped meanwhile leads nowhere else.
#include <functional>
#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace velmora {

enum class EntryKind { File, Directory, Other };

struct WalkEntry {
  std::string path;                // the root text, then each name after a "/"
  std::vector<std::string> parts;  // the names below the root (empty for the root itself)
  EntryKind kind = EntryKind::Other;  // with links followed; Other when metadata can't be read
};

// Whether an entry's kind is that of what a link points at (the scan) or of the link itself,
// which is then neither a file nor a folder (the temp folder, where only our own files count).
// A link that leads into a denied place dangles: neither.
enum class Links { follow, as_entries };

// Calls `visit` for the root, then for every entry below it. The root is always followed, and
// walks nothing when it leads into a denied place.
void walk_tree(const std::string& root, Links links, const DeniedPlaces& denied,
               const std::function<void(const WalkEntry&)>& visit);

// The same below a folder already held, named `root_text` in the entries' paths; the root
// entry is a folder.
void walk_tree(FolderBelow root, const std::string& root_text, Links links,
               const std::function<void(const WalkEntry&)>& visit);

}  // namespace velmora
