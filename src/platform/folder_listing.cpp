/*
 * Lists a folder's names through a directory stream that takes over a descriptor, leaving out "."
 * and ".." and every name whose real path the given DeniedPlaces hold. take adopts a descriptor
 * opened for listing; of first reopens any descriptor, so the caller keeps its own. next reads on
 * until a name passes the filter.
 */
#include "platform/folder_listing.h"

#include <cerrno>

namespace velmora {
namespace {

std::optional<EntryType> listed_type(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryType::file;
    case DT_DIR: return EntryType::folder;
    case DT_LNK: return EntryType::link;
    // Some file systems do not fill in the entry's type; none then tells the caller to ask the
    // file system.
    case DT_UNKNOWN: return std::nullopt;
    default: return EntryType::other;
  }
}

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

Result<FolderListing> FolderListing::take(Fd folder, LeftOut left_out) {
  if (!folder.valid()) return os_failure("", EBADF);
  DIR* dir = ::fdopendir(folder.get());
  if (dir == nullptr) return os_failure("", errno);
  (void)folder.release();  // the stream owns it now
  return FolderListing(dir, std::move(left_out));
}

Result<FolderListing> FolderListing::of(int folder, LeftOut left_out) {
  Result<Fd> own = reopen_folder(folder);
  if (!own) return own.take_error();
  return take(std::move(*own), std::move(left_out));
}

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (this != &other) {
    if (dir_) ::closedir(dir_);
    dir_ = std::exchange(other.dir_, nullptr);
    left_out_ = std::move(other.left_out_);
  }
  return *this;
}

FolderListing::~FolderListing() {
  if (dir_) ::closedir(dir_);
}

Result<bool> FolderListing::next(ListedName& out) {
  for (;;) {
    // readdir gives null both at the end and on failure, so only a cleared errno tells the two
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) return os_failure("", errno);
      return false;
    }
    if (is_dot_or_dotdot(entry->d_name)) continue;
    // An empty set of denied folders skips building the joined path.
    if (left_out_.denied && !left_out_.denied->folders.empty() &&
        left_out_.denied->hold(join_path(left_out_.folder_real_path, entry->d_name))) {
      continue;
    }
    out.name = entry->d_name;
    out.type = listed_type(entry->d_type);
    return true;
  }
}

}  // namespace velmora
