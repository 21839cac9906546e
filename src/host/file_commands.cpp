#include "host/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/os_error.h"

namespace velmora {
namespace {

// Closes the descriptor on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and gives errno of a failed close (0 when it succeeded).
  int close_now() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes everything, going on after short writes; gives 0 or the errno of the failure.
int write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

Result<std::vector<uint8_t>> read_whole_file(const std::string& path) {
  const auto failed = [&path](int code) { return error("read " + path + ": " + os_error_text(code)); };
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return failed(errno);

  std::vector<uint8_t> bytes;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(static_cast<size_t>(info.st_size));

  uint8_t chunk[64 * 1024];
  for (;;) {
    // Straight into the vector's spare room when there is some (the usual case: the size
    // was known), else through a chunk.
    const size_t spare = bytes.capacity() - bytes.size();
    ssize_t got;
    if (spare > 0) {
      const size_t old_size = bytes.size();
      bytes.resize(bytes.capacity());
      got = ::read(file.get(), bytes.data() + old_size, spare);
      bytes.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    } else {
      got = ::read(file.get(), chunk, sizeof chunk);
      if (got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (got == 0) break;
  }
  return bytes;
}

Status write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
  }
  const auto failed = [&path](int code) { return error("write " + path + ": " + os_error_text(code)); };
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return failed(errno);
  if (const int code = write_all(file.get(), bytes.data(), bytes.size())) return failed(code);
  // Some file systems report a failed write only here.
  if (const int code = file.close_now()) return failed(code);
  return ok_status();
}

Status append_debug_line(const std::string& folder, const std::string& line) {
  const std::string log_path = (std::filesystem::path(folder) / kDebugLogName).string();
  FileDescriptor log(::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (log.get() < 0) return error(os_error_text(errno));
  // One write for the line and its line feed, so lines of successive calls never interleave.
  std::string record = line;
  record.push_back('\n');
  if (const int code = write_all(log.get(), reinterpret_cast<const uint8_t*>(record.data()), record.size()))
    return error(os_error_text(code));
  if (const int code = log.close_now()) return error(os_error_text(code));
  return ok_status();
}

}  // namespace velmora
