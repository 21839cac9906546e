#pragma once
// What an absolute path names, found one name at a time the way the system finds it, without
// ever letting the system follow a link: each link is read and its target walked in its place.
// So ".." after a link leaves the link's target, as it does for the system; the links of /proc
// (a process's working folder, root and descriptors) are walked by their text like any other;
// and the real path of what is reached is known before it is opened, made or written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace velmora {

// How the end of the path is taken.
enum class PathEnd {
  follow,        // a link there is followed, and "name/" must be a folder: what reading and listing open
  keep,          // the last name as it stands, a link as the link: what lstat, mkdir and creating see
  make_folders,  // every missing folder is made, as `mkdir -p` does; links are followed, never made through
  create,        // as `follow`, but a missing last name is reached: what opening with O_CREAT writes,
                 // the target of a dangling link included; "name/" is no file to create (EISDIR)
};

// Real folders that a walk never enters: before it looks up a name, the walk asks whether the
// name's real path is one of them or lies below one, and stops there if so. So it learns
// nothing of what they hold, not even which names exist in them, and reaches nothing inside.
struct DeniedPlaces {
  std::vector<std::string> folders;  // real paths: absolute, without links, "." or ".."
  bool hold(std::string_view real_path) const;
};

struct WalkedPath {
  Status reached = ok_status();  // why the end could not be reached, if it could not
  bool denied = false;  // stopped at a denied place (EACCES), `real_path` then the path met there
  // What the path names, without links, "." or "..". When the end was not reached, where it
  // would be: the real path of the last folder reached with the rest of the names after it,
  // "." and ".." applied to that text.
  std::string real_path;
  Fd folder;         // when reached: the real folder that holds `name` (O_PATH)
  std::string name;  // when reached: the last name, never a link but with PathEnd::keep; empty
                     // when the path ends at `folder` itself ("/", "x/.", "x/.."); with
                     // PathEnd::create perhaps a name not there yet
  std::vector<std::string> made;  // with PathEnd::make_folders: the real paths of the folders made, outermost first
};

// Asked with the real path of each folder before it is made, and of the end. A refusal stops
// the walk (EACCES with that path as `real_path`) and the folders it made are removed again.
using MayMake = std::function<bool(std::string_view real_path)>;

// An empty or relative path, or one holding NUL, names nothing (ENOENT).
WalkedPath walk_path(std::string_view path, PathEnd end, const DeniedPlaces& denied = {},
                     const MayMake& may_make = {});

}  // namespace velmora
