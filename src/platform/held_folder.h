#pragma once
// A folder reached by a walk and held open with the real path it had then, and what lies below
// it. Everything below is reached from the descriptor, one name at a time, never again by a
// path's text: a folder renamed, or swapped for a link, while a command works in it leads nowhere
// else. And below it the denied places are not there at all: a name whose real path is one of
// them is never listed, a folder of it is missing, a link that leads into one dangles, and
// nothing is made, opened, moved or removed in it. The walks of the scan, the job, the temp
// folder, the report lookup and the move all go down through here.
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/path_walk.h"

namespace velmora {

// A folder held open by someone else (a listing, a walker), seen with its real path.
struct FolderBelow {
  int fd = -1;
  std::string_view real_path;
  const DeniedPlaces* denied = nullptr;  // never null
};

struct HeldFolder {
  Fd fd;                  // OpenMode::folder or OpenMode::location
  std::string real_path;  // without links, "." or ".."
  const DeniedPlaces* denied = nullptr;  // never null; outlives the folder

  operator FolderBelow() const { return FolderBelow{fd.get(), real_path, denied}; }
};

// The folder a walk reached (PathEnd::follow), opened with `mode`: ENOTDIR when it is no folder.
Result<HeldFolder> hold_reached(const WalkedPath& walked, OpenMode mode, const DeniedPlaces& denied);

// The real path of a name in the folder, and whether it is a denied place or lies in one.
std::string real_path_below(FolderBelow folder, std::string_view name);
bool denied_below(FolderBelow folder, std::string_view name);

// What stands at a name: the name itself (a link is a link), or with LastLink::follow what a
// link there leads to, walked as the system takes it. Anything not there, denied or whose
// metadata cannot be read is missing.
EntryType type_below(FolderBelow folder, std::string_view name, LastLink last);

// The real folder at a name, entered without following a link (ELOOP or ENOTDIR for one); a
// denied name is missing (ENOENT).
Result<HeldFolder> enter_below(FolderBelow folder, std::string_view name, OpenMode mode);

// The folders of `rel` ("/" between names) entered one by one the same way; with `create`,
// missing ones are made. An empty `rel` is the folder itself, held once more.
Result<HeldFolder> enter_path_below(FolderBelow folder, std::string_view rel, bool create,
                                    OpenMode mode = OpenMode::folder);

// The folder once more, held on its own (for a caller that keeps it past the original).
Result<HeldFolder> hold_again(FolderBelow folder, OpenMode mode);

// A new folder at a name (EEXIST when the name is taken); none is made for a denied name (EACCES).
Status make_folder_below(FolderBelow folder, std::string_view name);

// Where `names` lead from the folder: every name but the last a real folder entered as
// enter_below does, the last taken as PathEnd::follow takes it (a link there walked). The
// answer reads as a path walk's; a denied place on the way is missing (ENOENT), never "denied".
WalkedPath walk_below(FolderBelow folder, std::span<const std::string> names);

// The folder's names in the system's order, those of denied places left out.
Result<FolderListing> list_below(FolderBelow folder);

// Removes the tree at a name (a link there is removed, not followed), as far as the first
// failure. What is below a denied place is not there to remove, so the folder holding it stays
// (ENOTEMPTY), and so does the name when it is denied itself (ENOENT).
Status remove_tree_below(FolderBelow folder, std::string_view name);

}  // namespace velmora
