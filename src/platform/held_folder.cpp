/*
 * Works below a folder already judged, on descriptors, while carrying the real path each step
 * reaches so that denied places below it look missing. hold_reached turns a finished path walk
 * into a held folder; enter_below, enter_path_below and walk_below go down name by name;
 * type_below, make_folder_below, list_below and remove_tree_below act on one name. Each real path
 * is built by joining names onto the folder's, not read back from the system. A link met below is
 * handed to walk_path from the folder's own /proc entry.
 */
#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {
namespace {

// A link below is walked from where it stands: the folder's own entry in /proc leads there as
// the system's lookup would, whatever the folder is called by now.
WalkedPath walk_link(FolderBelow folder, std::string_view name) {
  WalkedPath walked =
      walk_path("/proc/self/fd/" + std::to_string(folder.fd) + "/" + std::string(name), PathEnd::follow, *folder.denied);
  if (walked.denied) {
    // Below a folder a denied place is not there: the link dangles.
    WalkedPath missing;
    missing.reached = os_failure("", ENOENT);
    return missing;
  }
  return walked;
}

// A walk that stopped, with its error code; callers give an empty real path for a denied name,
// which is then reported just like a missing one.
WalkedPath not_reached(int code, std::string real_path) {
  WalkedPath walked;
  walked.reached = os_failure("", code);
  walked.real_path = std::move(real_path);
  return walked;
}

Status remove_inside(HeldFolder folder) {
  const DeniedPlaces* denied = folder.denied;
  std::string real_path = folder.real_path;
  // The listing takes the folder's descriptor; each name is removed through listing->folder(), a
  // whole subtree at a time, and the first failure stops the removal with the rest left in place.
  Result<FolderListing> listing = FolderListing::take(std::move(folder.fd), LeftOut{real_path, denied});
  if (!listing) return listing.take_error();
  const FolderBelow here{listing->folder(), real_path, denied};
  ListedName entry;
  for (;;) {
    Result<bool> more = listing->next(entry);
    if (!more) return more.take_error();
    if (!*more) return ok_status();
    if (Status removed = remove_tree_below(here, entry.name); !removed) return removed;
  }
}

}  // namespace

Result<HeldFolder> hold_reached(const WalkedPath& walked, OpenMode mode, const DeniedPlaces& denied) {
  if (!walked.reached) return Error{walked.reached.error(), walked.reached.os_code()};
  // An empty name means the walk ended at a folder itself, so that folder is reopened in the asked
  // mode instead of a child being opened.
  Result<Fd> fd = walked.name.empty() ? reopen_folder(walked.folder.get(), mode)
                                      : open_child(walked.folder, walked.name, mode);
  if (!fd) return fd.take_error();
  return HeldFolder{std::move(*fd), walked.real_path, &denied};
}

std::string real_path_below(FolderBelow folder, std::string_view name) { return join_path(folder.real_path, name); }

bool denied_below(FolderBelow folder, std::string_view name) {
  return !folder.denied->folders.empty() && folder.denied->hold(real_path_below(folder, name));
}

EntryType type_below(FolderBelow folder, std::string_view name, LastLink last) {
  if (denied_below(folder, name)) return EntryType::missing;
  // The name is first looked at as itself; only a link asked to be followed is walked further.
  const EntryType type = child_type(folder.fd, name, LastLink::itself);
  if (type != EntryType::link || last == LastLink::itself) return type;
  const WalkedPath walked = walk_link(folder, name);
  if (!walked.reached) return EntryType::missing;
  if (walked.name.empty()) return EntryType::folder;
  return child_type(walked.folder, walked.name);
}

Result<HeldFolder> enter_below(FolderBelow folder, std::string_view name, OpenMode mode) {
  if (denied_below(folder, name)) return os_failure("", ENOENT);
  Result<Fd> fd = open_child(folder.fd, name, mode);
  if (!fd) return fd.take_error();
  return HeldFolder{std::move(*fd), real_path_below(folder, name), folder.denied};
}

Result<HeldFolder> hold_again(FolderBelow folder, OpenMode mode) {
  Result<Fd> fd = reopen_folder(folder.fd, mode);
  if (!fd) return fd.take_error();
  return HeldFolder{std::move(*fd), std::string(folder.real_path), folder.denied};
}

Result<HeldFolder> enter_path_below(FolderBelow folder, std::string_view rel, bool create, OpenMode mode) {
  Result<HeldFolder> current = hold_again(folder, mode);
  size_t start = 0;
  // Empty names are skipped: "a//b" enters "a" then "b", and for "a/" start reaches 2, gives an
  // empty name, then 3 ends the loop. A failed step also ends it, and that error is the result.
  while (current && start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view name = rel.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    Result<HeldFolder> next = enter_below(*current, name, mode);
    if (!next && next.os_code() == ENOENT && create) {
      // EEXIST is accepted: a folder made at that name after the failed enter is simply entered.
      if (Status made = make_folder_below(*current, name); !made && made.os_code() != EEXIST) return made.take_error();
      next = enter_below(*current, name, mode);
    }
    current = std::move(next);
  }
  return current;
}

Status make_folder_below(FolderBelow folder, std::string_view name) {
  if (denied_below(folder, name)) return os_failure("", EACCES);
  return make_folder(folder.fd, name);
}

// Every name but the last is entered as a location. The last is opened with O_PATH and O_NOFOLLOW,
// so a link there is seen as a link and walked from where it stands; anything else is returned as
// its folder plus that name.
WalkedPath walk_below(FolderBelow folder, std::span<const std::string> names) {
  if (names.empty()) {
    Result<Fd> self = reopen_folder(folder.fd, OpenMode::location);
    if (!self) return not_reached(self.os_code(), std::string(folder.real_path));
    WalkedPath walked;
    walked.real_path = folder.real_path;
    walked.folder = std::move(*self);
    return walked;
  }
  HeldFolder entered;
  FolderBelow at = folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (denied_below(at, names[i])) return not_reached(ENOENT, "");
    Result<HeldFolder> next = enter_below(at, names[i], OpenMode::location);
    if (!next) return not_reached(next.os_code(), real_path_below(at, names[i]));
    entered = std::move(*next);
    at = entered;
  }
  const std::string& last = names.back();
  if (denied_below(at, last)) return not_reached(ENOENT, "");
  Fd end(::openat(at.fd, last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!end.valid()) return not_reached(errno, real_path_below(at, last));
  struct stat info {};
  if (::fstat(end.get(), &info) != 0) return not_reached(errno, real_path_below(at, last));
  if (S_ISLNK(info.st_mode)) return walk_link(at, last);

  WalkedPath walked;
  walked.real_path = real_path_below(at, last);
  walked.name = last;
  if (entered.fd.valid()) {
    walked.folder = std::move(entered.fd);
  } else if (Result<Fd> self = reopen_folder(folder.fd, OpenMode::location)) {
    walked.folder = std::move(*self);
  } else {
    return not_reached(self.os_code(), walked.real_path);
  }
  return walked;
}

Result<FolderListing> list_below(FolderBelow folder) {
  return FolderListing::of(folder.fd, LeftOut{std::string(folder.real_path), folder.denied});
}

Status remove_tree_below(FolderBelow folder, std::string_view name) {
  if (denied_below(folder, name)) return os_failure("", ENOENT);
  // Files and links are removed at once, never entered; only a real folder is emptied first and
  // then removed with AT_REMOVEDIR.
  if (child_type(folder.fd, name, LastLink::itself) != EntryType::folder) return remove_child(folder.fd, name);
  Result<HeldFolder> inner = enter_below(folder, name, OpenMode::folder);
  if (!inner) return inner.take_error();
  if (Status emptied = remove_inside(std::move(*inner)); !emptied) return emptied;
  if (::unlinkat(folder.fd, std::string(name).c_str(), AT_REMOVEDIR) != 0) return os_failure("", errno);
  return ok_status();
}

}  // namespace velmora
