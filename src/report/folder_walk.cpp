#include "report/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::report {
namespace {

constexpr size_t kMaxOpenFolders = 256;

int open_child_folder(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd open_folder(const std::string& folder) {
  if (folder.empty() || folder.find('\0') != std::string::npos) return Fd();
  return Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int FolderWalker::open(const std::vector<std::string_view>& components) { return walk(components, false); }

int FolderWalker::create(const std::vector<std::string_view>& components) { return walk(components, true); }

void FolderWalker::release_if_many() {
  if (opened_.size() >= kMaxOpenFolders) opened_.clear();
}

int FolderWalker::walk(const std::vector<std::string_view>& components, bool create) {
  int current = root_;
  std::string key;
  for (std::string_view component : components) {
    if (component.empty() || component == ".") continue;
    key.append("/").append(component);
    if (auto it = opened_.find(key); it != opened_.end()) {
      current = it->second.get();
      continue;
    }
    const std::string name(component);
    // Callers refuse these already; a folder walk never leaves its root whatever it is given.
    if (name == ".." || name.find('\0') != std::string::npos) return -ENOENT;
    int fd = open_child_folder(current, name);
    if (fd == -ENOENT && create) {
      if (::mkdirat(current, name.c_str(), 0777) != 0 && errno != EEXIST) return -errno;
      fd = open_child_folder(current, name);
    }
    if (fd == -ENOTDIR || fd == -ELOOP) return create ? -EEXIST : fd;
    if (fd < 0) return fd;
    current = opened_.emplace(key, Fd(fd)).first->second.get();
  }
  return current;
}

}  // namespace velmora::report
