#include "compress/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/os_error.h"

namespace velmora {

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Status create_folder_tree(const std::string& path) {
  if (path.empty()) return error(os_error_text(ENOENT));
  if (::mkdir(path.c_str(), 0777) == 0) return ok_status();
  int failure = errno;
  if (failure == ENOENT) {
    // Make the parent first, then try again.
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const size_t cut = parent.find_last_of('/');
    if (cut != std::string::npos && cut > 0) {
      parent.resize(cut);
      Status made = create_folder_tree(parent);
      if (!made) return made;
      if (::mkdir(path.c_str(), 0777) == 0) return ok_status();
      failure = errno;
    }
  }
  // Someone else (or an earlier run) made it: that is success too.
  if (is_directory(path)) return ok_status();
  return error(os_error_text(failure));
}

Status write_whole_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return error(last_os_error_text());
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int failure = errno;
      ::close(fd);
      return error(os_error_text(failure));
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (::close(fd) != 0) return error(last_os_error_text());
  return ok_status();
}

Status remove_tree(const std::string& path) {
  std::error_code failure;
  std::filesystem::remove_all(std::filesystem::path(path), failure);
  if (failure) return error(os_error_text(failure.value()));
  return ok_status();
}

}  // namespace velmora
