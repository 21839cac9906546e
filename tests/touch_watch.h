#pragma once
// What is opened, read, written, made, moved or removed below a folder while the watch lives
// (inotify on every folder there), to show a call never touched it. Looking a name up, or a
// walk's O_PATH open, is not seen: for those, compare answers with and without the name.
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test_files {

class TouchWatch {
 public:
  explicit TouchWatch(const std::vector<std::string>& roots) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
    for (const std::string& root : roots) {
      watch(root);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink()) watch(entry.path().string());
      }
    }
    touched();  // the look around just made
  }
  ~TouchWatch() { ::close(fd_); }
  TouchWatch(const TouchWatch&) = delete;
  TouchWatch& operator=(const TouchWatch&) = delete;

  // "<path>: <what>" for each touch since the last call.
  std::vector<std::string> touched() {
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        std::string path = folders_[event->wd];
        if (event->len > 0) path += "/" + std::string(event->name);
        seen.push_back(path + ": " + what(event->mask));
        at += sizeof(inotify_event) + event->len;
      }
    }
    return seen;
  }

 private:
  static constexpr uint32_t kTouches = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                       IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF;

  void watch(const std::string& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kTouches | IN_ONLYDIR);
    if (wd < 0) throw std::runtime_error("cannot watch " + folder);
    folders_[wd] = folder;
  }

  static std::string what(uint32_t mask) {
    if (mask & IN_OPEN) return "opened";
    if (mask & IN_ACCESS) return "read";
    if (mask & IN_MODIFY) return "written";
    if (mask & IN_CREATE) return "made";
    if (mask & (IN_DELETE | IN_DELETE_SELF)) return "removed";
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return "moved";
    return "changed";
  }

  int fd_;
  std::map<int, std::string> folders_;
};

}  // namespace velmora::test_files
