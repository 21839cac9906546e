#include "platform/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/os_error.h"

namespace velmora {
namespace {

Error system_error_now() { return os_failure("", errno); }

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::folder: return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    case OpenMode::read: return O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Fresh files are ".<name>.<six letters>.partial": hidden, and never ending like an output.
constexpr std::string_view kUnfinishedSuffix = ".partial";
constexpr size_t kRandomLetters = 6;

std::string unfinished_name(std::string_view name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t random[kRandomLetters] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // Uniqueness comes from O_EXCL; the letters only make a clash unlikely.
    static std::atomic<uint64_t> calls{0};
    const uint64_t mix = (unix_time_nanos() ^ static_cast<uint64_t>(::getpid()) << 32) + 2654435761u * ++calls;
    for (size_t i = 0; i < kRandomLetters; ++i) random[i] = static_cast<uint8_t>(mix >> (8 * i));
  }
  // Cut so that the fresh name stays within the file system's name limit when the target's does.
  std::string fresh = ".";
  fresh.append(name.substr(0, 200)).append(".");
  for (uint8_t r : random) fresh.push_back(kLetters[r % (sizeof kLetters - 1)]);
  fresh.append(kUnfinishedSuffix);
  return fresh;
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

Status Fd::close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports EINTR: never close it twice.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return system_error_now();
  return ok_status();
}

Result<const char*> os_path(const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) return os_failure("", ENOENT);
  return text.c_str();
}

Result<Fd> open_path(const std::string& path, OpenMode mode) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return system_path.take_error();
  const int fd = ::open(*system_path, open_flags(mode));
  if (fd < 0) return system_error_now();
  return Fd(fd);
}

Result<Fd> open_child(const Fd& folder, std::string_view name, OpenMode mode) {
  if (!is_single_name(name)) return os_failure("", ENOENT);
  const int fd = ::openat(folder.get(), std::string(name).c_str(), open_flags(mode) | O_NOFOLLOW);
  if (fd < 0) return system_error_now();
  return Fd(fd);
}

Result<Fd> open_subfolder(const Fd& root, std::string_view rel, bool create) {
  const int self = ::openat(root.get(), ".", open_flags(OpenMode::folder));
  if (self < 0) return system_error_now();
  Fd folder(self);
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    const std::string_view name = rel.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    Result<Fd> next = open_child(folder, name, OpenMode::folder);
    if (!next && next.os_code() == ENOENT && create && is_single_name(name)) {
      if (::mkdirat(folder.get(), std::string(name).c_str(), 0777) != 0 && errno != EEXIST) return system_error_now();
      next = open_child(folder, name, OpenMode::folder);
    }
    if (!next) return next.take_error();
    folder = std::move(*next);
  }
  return folder;
}

EntryType child_type(const Fd& folder, std::string_view name) {
  if (!is_single_name(name)) return EntryType::missing;
  struct stat info {};
  if (::fstatat(folder.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::missing;
  if (S_ISREG(info.st_mode)) return EntryType::file;
  if (S_ISDIR(info.st_mode)) return EntryType::folder;
  if (S_ISLNK(info.st_mode)) return EntryType::link;
  return EntryType::other;
}

std::pair<std::string_view, std::string_view> split_last_name(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), rel};
  return {rel.substr(0, slash), rel.substr(slash + 1)};
}

Status write_all(const Fd& file, std::span<const uint8_t> bytes) {
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(file.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error_now();
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return ok_status();
}

Status replace_file(const Fd& folder, std::string_view name, std::span<const uint8_t> bytes) {
  if (!is_single_name(name)) return os_failure("", ENOENT);
  std::string fresh;
  Fd file;
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    fresh = unfinished_name(name);
    const int fd = ::openat(folder.get(), fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file = Fd(fd);
    } else if (errno != EEXIST) {
      return system_error_now();
    }
  }
  if (!file.valid()) return os_failure("", EEXIST);
  Status written = write_all(file, bytes);
  if (written) written = file.close();
  if (written && ::renameat(folder.get(), fresh.c_str(), folder.get(), std::string(name).c_str()) != 0) {
    written = system_error_now();
  }
  if (!written) ::unlinkat(folder.get(), fresh.c_str(), 0);
  return written;
}

Result<std::vector<uint8_t>> read_regular_file(const Fd& file) { return read_regular_file(file.get()); }

namespace {

// The metadata of an open file that must be a regular one.
Result<struct stat> regular_file_info(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error_now();
  if (S_ISDIR(info.st_mode)) return os_failure("", EISDIR);
  if (!S_ISREG(info.st_mode)) return error(std::string(kNotRegularFileText));
  return info;
}

}  // namespace

Status check_regular_file(int fd) {
  Result<struct stat> info = regular_file_info(fd);
  if (!info) return info.take_error();
  return ok_status();
}

Result<std::vector<uint8_t>> read_regular_file(int fd) {
  Result<struct stat> regular = regular_file_info(fd);
  if (!regular) return regular.take_error();
  const struct stat& info = *regular;
  // Sized from the metadata, plus one byte so the end shows without growing; a file that
  // grows meanwhile is still read whole.
  std::vector<uint8_t> data(static_cast<size_t>(info.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() + std::max<size_t>(65536, data.size() / 2));
    const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error_now();
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  data.resize(used);
  return data;
}

Result<size_t> read_up_to(const Fd& file, std::span<uint8_t> buffer) {
  size_t have = 0;
  while (have < buffer.size()) {
    const ssize_t got = ::read(file.get(), buffer.data() + have, buffer.size() - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error_now();
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  return have;
}

std::string parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return path.size() > 1 ? "/" : "";
  return std::string(path.substr(0, slash));
}

namespace {

// What a folder needs to exist before it can be made.
std::string folder_parent(std::string_view path) {
  std::string_view folder = path;
  while (folder.size() > 1 && (folder.back() == '/' || folder.ends_with("/."))) folder.remove_suffix(folder.back() == '/' ? 1 : 2);
  // "x/" and "x/." are the folder "x" itself: that is what must exist first.
  if (folder.size() != path.size()) return folder == "." ? "" : std::string(folder);
  return parent_of(path);
}

Status make_tree(const std::string& path, std::vector<std::string>& created) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    created.push_back(path);
    return ok_status();
  }
  int failure = errno;
  if (failure == ENOENT) {
    const std::string parent = folder_parent(path);
    if (!parent.empty() && parent != path) {
      Status made = make_tree(parent, created);
      if (!made) return made;
      if (::mkdir(path.c_str(), 0777) == 0) {
        created.push_back(path);
        return ok_status();
      }
      failure = errno;
    }
  }
  // Someone else (or an earlier run) made it: that is success too.
  if (is_directory(path)) return ok_status();
  return os_failure("", failure);
}

}  // namespace

Result<std::vector<std::string>> create_folder_tree(const std::string& path) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return system_path.take_error();
  std::vector<std::string> created;
  Status made = make_tree(path, created);
  if (!made) {
    remove_created_folders(created);
    return made.take_error();
  }
  return created;
}

void remove_created_folders(const std::vector<std::string>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
}

bool is_directory(const std::string& path) {
  if (!os_path(path)) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status remove_tree(const std::string& path) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return system_path.take_error();
  std::error_code failure;
  std::filesystem::remove_all(std::filesystem::path(path), failure);
  if (failure) return os_failure("", failure.value());
  return ok_status();
}

Result<std::string> create_private_folder(const Fd& parent, std::string (*next_name)()) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = next_name();
    if (!is_single_name(name)) return os_failure("", ENOENT);
    if (::mkdirat(parent.get(), name.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) return system_error_now();
  }
  return os_failure("", EEXIST);
}

}  // namespace velmora
