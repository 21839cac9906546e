#include "host/file_commands.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/os_error.h"

namespace velmora {
namespace {

// "read <path>: <text>" with the path as received.
Error with_prefix(const char* verb, const std::string& path, Error failure) {
  failure.text = std::string(verb) + " " + path + ": " + failure.text;
  return failure;
}

}  // namespace

Result<std::vector<uint8_t>> read_whole_file(const std::string& path) {
  // Opened without blocking, so a FIFO cannot hang the window's thread; only a regular file is
  // read, so a device cannot fill its memory.
  Result<Fd> file = open_path(path, OpenMode::read);
  if (!file) return with_prefix("read", path, file.take_error());
  Result<std::vector<uint8_t>> bytes = read_regular_file(*file);
  if (!bytes) return with_prefix("read", path, bytes.take_error());
  return bytes;
}

Status write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  Result<const char*> system_path = os_path(path);
  if (!system_path) return with_prefix("write", path, system_path.take_error());
  // A parent that cannot be made shows up as the open's own error below.
  std::vector<std::string> made;
  if (const std::string parent = parent_of(path); !parent.empty()) {
    if (auto created = create_folder_tree(parent)) made = std::move(*created);
  }
  const int fd = ::open(*system_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int failure = errno;
    // The folders were made for this file only.
    remove_created_folders(made);
    return with_prefix("write", path, os_failure("", failure));
  }
  Fd file(fd);
  Status written = write_all(file, bytes);
  if (written) written = file.close();
  if (!written) return with_prefix("write", path, written.take_error());
  return ok_status();
}

Status append_debug_line(const std::string& folder, const std::string& line) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) return system_folder.take_error();
  std::string log_path = folder;
  if (!log_path.ends_with('/')) log_path += '/';
  log_path += kDebugLogName;
  const int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure("", errno);
  Fd log(fd);
  // One write for the line and its line feed, so lines of successive calls never interleave.
  std::string record = line;
  record.push_back('\n');
  Status written = write_all(log, std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  if (written) written = log.close();
  return written;
}

}  // namespace velmora
