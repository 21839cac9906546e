// Whole-file reads and writes and folder creation for the image pipeline.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "compress/image_internal.h"
#include "platform/os_error.h"

namespace velmora::imaging {

Result<std::vector<uint8_t>> read_whole_file(int fd) {
  // Sized from the file's metadata, plus one byte so the end shows without
  // growing; a file that grows meanwhile is still read whole.
  std::vector<uint8_t> data;
  struct stat info {};
  size_t expected = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  data.resize(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() + std::max<size_t>(65536, data.size() / 2));
    const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return error(last_os_error_text());
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  data.resize(used);
  return data;
}

namespace {

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string parent_folder(std::string_view path) {
  // Trailing separators and "." components do not name a component of their own.
  while (!path.empty()) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  if (path.empty() || path == "/" || path == ".") return "";
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return "/";
  return std::string(parent);
}

Status create_folder_tree(const std::string& path) {
  if (path.empty()) return ok_status();
  if (::mkdir(path.c_str(), 0777) == 0) return ok_status();
  int failure = errno;
  if (failure != ENOENT) {
    if (is_folder(path)) return ok_status();
    return error(os_error_text(failure));
  }
  const std::string parent = parent_folder(path);
  if (parent.empty() || parent == path) return error(os_error_text(failure));
  Status made = create_folder_tree(parent);
  if (!made) return made;
  if (::mkdir(path.c_str(), 0777) == 0) return ok_status();
  failure = errno;
  if (is_folder(path)) return ok_status();
  return error(os_error_text(failure));
}

Status write_whole_file(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return error(last_os_error_text());
  size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, data + written, size - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int failure = errno;
      ::close(fd);
      return error(os_error_text(failure));
    }
    written += static_cast<size_t>(put);
  }
  if (::close(fd) != 0 && errno != EINTR) return error(last_os_error_text());
  return ok_status();
}

}  // namespace velmora::imaging
