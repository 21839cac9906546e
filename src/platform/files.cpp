#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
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
    case OpenMode::read: return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    case OpenMode::location: return O_PATH | O_DIRECTORY | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

// Without O_NONBLOCK, opening a FIFO for writing waits for a reader. The system truncates
// only regular files, so O_TRUNC leaves whatever else may stand at the name untouched.
int write_flags(WriteMode mode) {
  constexpr int kAlways = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  switch (mode) {
    case WriteMode::truncate: return kAlways | O_TRUNC;
    case WriteMode::append: return kAlways | O_APPEND;
    case WriteMode::create: return kAlways | O_EXCL;
  }
  return kAlways;
}

Result<Fd> opened(int fd) {
  if (fd < 0) return system_error_now();
  return Fd(fd);
}

Error not_regular_file() { return error(std::string(kNotRegularFileText)); }

// Whether a FIFO, device or socket stands at the name (links as `stat_flags` says). Such a
// thing is refused before it is opened: opening some devices does something of its own.
// O_EXCL never opens what stands there, so creating keeps its EEXIST.
bool special_file_there(int folder, const char* name, int stat_flags, WriteMode mode) {
  struct stat info {};
  if (mode == WriteMode::create || ::fstatat(folder, name, &info, stat_flags) != 0) return false;
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

// Every open for writing ends here, so only a regular file is ever written. What was put at
// the name after the look above was opened without waiting, and is refused now.
Result<Fd> opened_for_writing(int fd) {
  // A FIFO nobody reads, a device without its driver and a socket give ENXIO.
  if (fd < 0 && errno == ENXIO) return not_regular_file();
  Result<Fd> file = opened(fd);
  if (!file) return file;
  if (Status regular = check_regular_file(file->get()); !regular) return regular.take_error();
  const int flags = ::fcntl(file->get(), F_GETFL);
  if (flags < 0 || ::fcntl(file->get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return system_error_now();
  return file;
}

EntryType type_of(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return EntryType::file;
  if (S_ISDIR(info.st_mode)) return EntryType::folder;
  if (S_ISLNK(info.st_mode)) return EntryType::link;
  return EntryType::other;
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

Result<Fd> open_path(const std::string& path, OpenMode mode, LastLink last) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return system_path.take_error();
  return opened(::open(*system_path, open_flags(mode) | (last == LastLink::itself ? O_NOFOLLOW : 0)));
}

Result<Fd> open_child(int folder, std::string_view name, OpenMode mode) {
  if (!is_single_name(name)) return os_failure("", ENOENT);
  return opened(::openat(folder, std::string(name).c_str(), open_flags(mode) | O_NOFOLLOW));
}

Result<Fd> reopen_folder(int folder, OpenMode mode) { return opened(::openat(folder, ".", open_flags(mode))); }

Result<Fd> open_for_writing(const std::string& path, WriteMode mode) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return system_path.take_error();
  if (special_file_there(AT_FDCWD, *system_path, 0, mode)) return not_regular_file();
  return opened_for_writing(::open(*system_path, write_flags(mode), 0666));
}

Result<Fd> open_child_for_writing(int folder, std::string_view name, WriteMode mode, unsigned permissions) {
  if (!is_single_name(name)) return os_failure("", ENOENT);
  const std::string child(name);
  if (special_file_there(folder, child.c_str(), AT_SYMLINK_NOFOLLOW, mode)) return not_regular_file();
  return opened_for_writing(::openat(folder, child.c_str(), write_flags(mode) | O_NOFOLLOW, permissions));
}

EntryType child_type(int folder, std::string_view name, LastLink last) {
  if (!is_single_name(name)) return EntryType::missing;
  struct stat info {};
  const int flags = last == LastLink::itself ? AT_SYMLINK_NOFOLLOW : 0;
  if (::fstatat(folder, std::string(name).c_str(), &info, flags) != 0) return EntryType::missing;
  return type_of(info);
}

EntryType path_type(const std::string& path, LastLink last) {
  if (!os_path(path)) return EntryType::missing;
  struct stat info {};
  const int got = last == LastLink::itself ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
  return got == 0 ? type_of(info) : EntryType::missing;
}

Status make_folder(int folder, std::string_view name) {
  // "." and ".." always exist; any other text that is no single name names nothing.
  if (!is_single_name(name)) return os_failure("", name == "." || name == ".." ? EEXIST : ENOENT);
  if (::mkdirat(folder, std::string(name).c_str(), 0777) != 0) return system_error_now();
  return ok_status();
}

Status rename_child(int from_folder, std::string_view from, int to_folder, std::string_view to) {
  if (!is_single_name(from) || !is_single_name(to)) return os_failure("", ENOENT);
  const std::string from_name(from), to_name(to);
  if (::renameat2(from_folder, from_name.c_str(), to_folder, to_name.c_str(), RENAME_NOREPLACE) == 0) return ok_status();
  if (errno != EINVAL && errno != ENOSYS) return system_error_now();
  // The file system cannot refuse to replace: check once more, then rename plainly.
  if (child_type(to_folder, to_name) != EntryType::missing) return os_failure("", EEXIST);
  if (::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str()) != 0) return system_error_now();
  return ok_status();
}

Status remove_child(int folder, std::string_view name) {
  if (!is_single_name(name)) return os_failure("", ENOENT);
  if (::unlinkat(folder, std::string(name).c_str(), 0) != 0) return system_error_now();
  return ok_status();
}

std::pair<std::string_view, std::string_view> split_last_name(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), rel};
  return {rel.substr(0, slash), rel.substr(slash + 1)};
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string path(base);
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name);
  return path;
}

Status write_all(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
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
    Result<Fd> created = open_child_for_writing(folder.get(), fresh, WriteMode::create);
    if (created) {
      file = std::move(*created);
    } else if (created.os_code() != EEXIST) {
      return created.take_error();
    }
  }
  if (!file.valid()) return os_failure("", EEXIST);
  Status written = write_all(file, bytes);
  if (written) written = file.close();
  if (written && ::renameat(folder.get(), fresh.c_str(), folder.get(), std::string(name).c_str()) != 0) {
    written = system_error_now();
  }
  if (!written) (void)remove_child(folder.get(), fresh);
  return written;
}

Result<std::vector<uint8_t>> read_regular_file(const Fd& file) { return read_regular_file(file.get()); }

namespace {

// The metadata of an open file that must be a regular one.
Result<struct stat> regular_file_info(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error_now();
  if (S_ISDIR(info.st_mode)) return os_failure("", EISDIR);
  if (!S_ISREG(info.st_mode)) return not_regular_file();
  return info;
}

}  // namespace

Status check_regular_file(int fd) {
  Result<struct stat> info = regular_file_info(fd);
  if (!info) return info.take_error();
  return ok_status();
}

Result<uint64_t> regular_file_size(int fd) {
  Result<struct stat> info = regular_file_info(fd);
  if (!info) return info.take_error();
  return static_cast<uint64_t>(info->st_size);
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
    Result<size_t> got = read_some(fd, std::span(data).subspan(used));
    if (!got) return got.take_error();
    if (*got == 0) break;
    used += *got;
  }
  data.resize(used);
  return data;
}

Result<size_t> read_some(int fd, std::span<uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return system_error_now();
  }
}

Result<size_t> read_up_to(const Fd& file, std::span<uint8_t> buffer) {
  size_t have = 0;
  while (have < buffer.size()) {
    Result<size_t> got = read_some(file.get(), buffer.subspan(have));
    if (!got) return got.take_error();
    if (*got == 0) break;
    have += *got;
  }
  return have;
}

Status seek_to(int fd, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return os_failure("", EINVAL);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return system_error_now();
  return ok_status();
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

bool is_directory(const std::string& path) { return path_type(path, LastLink::follow) == EntryType::folder; }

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
