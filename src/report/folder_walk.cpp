#include "report/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::report {
namespace {

constexpr size_t kMaxOpenFolders = 256;

// Only a location to open names in: a folder we may not list can still lead further.
int open_child_folder(int parent, const std::string& name) {
  return ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Something that is no folder we may enter stands where one should be made: creating it fails
// the way mkdir does.
Error refusal(int error, bool create) { return os_failure("", (create && (error == ENOTDIR || error == ELOOP)) ? EEXIST : error); }

}  // namespace

Fd open_folder(const std::string& folder) {
  Result<const char*> path = os_path(folder);
  if (!path) return Fd();
  return Fd(::open(*path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

Result<int> FolderWalker::open(const std::vector<std::string_view>& components) { return walk(components, false); }

Result<int> FolderWalker::create(const std::vector<std::string_view>& components) { return walk(components, true); }

bool FolderWalker::release_if_many() {
  if (opened_.size() < kMaxOpenFolders) return false;
  opened_.clear();
  return true;
}

const FolderNames::Names* FolderNames::of(int folder_fd) {
  auto [it, added] = listed_.try_emplace(folder_fd);
  if (added) {
    Fd listing(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (dir != nullptr) {
      (void)listing.release();  // the listing owns it now
      Names names;
      errno = 0;
      while (const dirent* item = ::readdir(dir)) names.emplace(item->d_name, item->d_type);
      if (errno == 0) it->second = std::move(names);
      ::closedir(dir);
    }
  }
  return it->second ? &*it->second : nullptr;
}

Result<int> FolderWalker::walk(const std::vector<std::string_view>& components, bool create) {
  int current = root_;
  std::string key;
  for (std::string_view component : components) {
    if (component.empty() || component == ".") continue;
    key.append("/").append(component);
    auto it = opened_.find(key);
    if (it != opened_.end() && it->second.fd.valid()) {
      current = it->second.fd.get();
      continue;
    }
    // Only this walker creates folders, so a folder known to be missing stays missing until
    // it is asked to create it.
    if (it != opened_.end() && !(create && it->second.error == ENOENT)) return refusal(it->second.error, create);

    const std::string name(component);
    // Callers refuse these already; a folder walk never leaves its root whatever it is given.
    if (name == ".." || name.find('\0') != std::string::npos) return os_failure("", ENOENT);
    int fd = open_child_folder(current, name);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST) return os_failure("", errno);
      fd = open_child_folder(current, name);
    }
    if (fd < 0) {
      const int failure = errno;
      opened_[key] = Opened{Fd(), failure};
      return refusal(failure, create);
    }
    Opened& opened = opened_[key];
    opened = Opened{Fd(fd), 0};
    current = opened.fd.get();
  }
  return current;
}

}  // namespace velmora::report
