#include "platform/path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace velmora {
namespace {

constexpr int kMaxLinks = 40;  // the system's own limit for one path

struct Step {
  std::string name;
  bool from_link = false;  // a name of a link's target, not of the path as given
};

// The names of `text` in order, a trailing "/" as a last "." (what it names must be a folder).
std::vector<Step> steps_of(std::string_view text, bool from_link, bool trailing_slash_counts) {
  std::vector<Step> steps;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) steps.push_back(Step{std::string(text.substr(start, end - start)), from_link});
    start = end + 1;
  }
  if (trailing_slash_counts && !steps.empty() && text.back() == '/') steps.push_back(Step{".", from_link});
  return steps;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path.append("/").append(name);
  return path.empty() ? "/" : path;
}

class Walk {
 public:
  Walk(PathEnd end, const DeniedPlaces& denied, const MayMake& may_make)
      : end_(end), denied_(denied), may_make_(may_make) {}

  WalkedPath run(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
      return failed(ENOENT, std::string(path));
    }
    for (Step& step : steps_of(path, false, end_ == PathEnd::follow)) todo_.push_back(std::move(step));
    // Creating "name/" makes no file, whatever stands at the name (the system's EISDIR); the text
    // of a link at the end takes the end's place.
    slash_at_end_ = end_ == PathEnd::create && path.back() == '/';
    if (path.size() >= PATH_MAX) return failed(ENAMETOOLONG, would_be(nullptr));
    Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return failed_now(nullptr);
    if (denied_.hold("/")) return refused("/");
    levels_.push_back(Level{std::move(root), ""});

    int links = 0;
    while (!todo_.empty()) {
      Step step = std::move(todo_.front());
      todo_.pop_front();
      const bool last = todo_.empty();
      if (step.name == "." || step.name == "..") {
        if (step.name == ".." && levels_.size() > 1) levels_.pop_back();
        if (last) return reached("");
        continue;
      }
      // Judged before the name is looked up: whether it exists in a denied folder stays unknown.
      if (!denied_.folders.empty()) {
        if (std::string real = child_path(step.name); denied_.hold(real)) return refused(std::move(real));
      }
      if (last && end_ == PathEnd::keep) return reached(step.name);
      if (last && slash_at_end_) return failed(EISDIR, would_be(&step));

      Fd fd(::openat(top(), step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid()) {
        const int failure = errno;
        if (failure == ENOENT && last && end_ == PathEnd::create) return reached(step.name);
        if (failure != ENOENT || end_ != PathEnd::make_folders) return failed(failure, would_be(&step));
        // A link's target is never made: the system's mkdir meets the link, which exists.
        if (step.from_link) return failed(EEXIST, would_be(&step));
        const std::string made_path = child_path(step.name);
        if (may_make_ && !may_make_(made_path)) return failed(EACCES, made_path);
        if (::mkdirat(top(), step.name.c_str(), 0777) != 0) {
          if (errno != EEXIST) return failed_now(&step);
        } else {
          made_.push_back(Made{Fd(::fcntl(top(), F_DUPFD_CLOEXEC, 0)), step.name, made_path});
          asked_end_ = last;
        }
        fd = Fd(::openat(top(), step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) return failed_now(&step);
      }
      struct stat info {};
      if (::fstat(fd.get(), &info) != 0) return failed_now(&step);

      if (S_ISLNK(info.st_mode)) {
        if (++links > kMaxLinks) return failed(ELOOP, would_be(&step));
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(fd.get(), "", target, sizeof target);
        if (n < 0) return failed_now(&step);
        if (static_cast<size_t>(n) == sizeof target) return failed(ENAMETOOLONG, would_be(&step));
        const std::string_view text(target, static_cast<size_t>(n));
        if (text.empty()) return failed(ENOENT, would_be(&step));
        if (text.front() == '/') levels_.resize(1);
        const bool new_end = last && end_ == PathEnd::create;
        if (new_end) slash_at_end_ = text.back() == '/';
        const std::vector<Step> inner = steps_of(text, true, !new_end);
        todo_.insert(todo_.begin(), inner.begin(), inner.end());
        continue;
      }
      if (!S_ISDIR(info.st_mode)) {
        if (!last) return failed(ENOTDIR, would_be(&step));
        if (end_ == PathEnd::make_folders) return failed(EEXIST, would_be(&step));
        return reached(step.name);
      }
      if (last) return reached(step.name);
      levels_.push_back(Level{std::move(fd), std::move(step.name)});
    }
    return reached("");  // the path names no name at all: "/"
  }

 private:
  struct Level {
    Fd fd;
    std::string name;
  };
  struct Made {
    Fd parent;
    std::string name;
    std::string real_path;
  };

  int top() const { return levels_.back().fd.get(); }

  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < levels_.size(); ++i) names.push_back(levels_[i].name);
    return names;
  }

  std::string child_path(const std::string& name) const {
    std::vector<std::string> path = names();
    path.push_back(name);
    return joined(path);
  }

  WalkedPath reached(const std::string& name) {
    WalkedPath out;
    out.real_path = name.empty() ? joined(names()) : child_path(name);
    if (end_ == PathEnd::make_folders && !asked_end_ && may_make_ && !may_make_(out.real_path)) {
      return failed(EACCES, out.real_path);
    }
    out.folder = std::move(levels_.back().fd);
    out.name = name;
    for (const Made& made : made_) out.made.push_back(made.real_path);
    return out;
  }

  // Where the rest would lead from the last folder reached (or the root), as text.
  std::string would_be(const Step* current) const {
    std::vector<std::string> path = names();
    auto apply = [&](const std::string& name) {
      if (name == "..") {
        if (!path.empty()) path.pop_back();
      } else if (name != ".") {
        path.push_back(name);
      }
    };
    if (current) apply(current->name);
    for (const Step& step : todo_) apply(step.name);
    return joined(path);
  }

  WalkedPath failed_now(const Step* current) {
    const int code = errno;
    return failed(code, would_be(current));
  }

  WalkedPath refused(std::string real_path) {
    WalkedPath out = failed(EACCES, std::move(real_path));
    out.denied = true;
    return out;
  }

  WalkedPath failed(int code, std::string real_path) {
    // Innermost first, so each folder is empty again when it is removed.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::unlinkat(it->parent.get(), it->name.c_str(), AT_REMOVEDIR);
    made_.clear();
    WalkedPath out;
    out.reached = os_failure("", code);
    out.real_path = std::move(real_path);
    return out;
  }

  PathEnd end_;
  const DeniedPlaces& denied_;
  const MayMake& may_make_;
  std::vector<Level> levels_;  // the root, then each real folder entered
  std::deque<Step> todo_;
  std::vector<Made> made_;
  bool asked_end_ = false;  // the end was made by this walk, and asked before
  bool slash_at_end_ = false;  // creating, and the end is written "name/"
};

}  // namespace

bool DeniedPlaces::hold(std::string_view real_path) const {
  for (const std::string& folder : folders) {
    if (!real_path.starts_with(folder)) continue;
    const std::string_view rest = real_path.substr(folder.size());
    if (rest.empty() || rest.front() == '/' || folder.ends_with('/')) return true;
  }
  return false;
}

WalkedPath walk_path(std::string_view path, PathEnd end, const DeniedPlaces& denied, const MayMake& may_make) {
  return Walk(end, denied, may_make).run(path);
}

}  // namespace velmora
