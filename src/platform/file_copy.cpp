#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velmora {
namespace {

Status now_failed() { return os_failure("", errno); }

Status copy_bytes(const Fd& from, const Fd& to) {
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    Result<size_t> got = read_some(from.get(), buffer);
    if (!got) return got.take_error();
    if (*got == 0) return ok_status();
    if (Status written = write_all(to, std::span(buffer.data(), *got)); !written) return written;
  }
}

Status copy_link(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  std::vector<char> target(4096);
  for (;;) {
    const ssize_t n = ::readlinkat(from_folder, from.c_str(), target.data(), target.size());
    if (n < 0) return now_failed();
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  target.push_back('\0');
  if (::symlinkat(target.data(), to_folder, to.c_str()) != 0) return now_failed();
  return ok_status();
}

// Makes the new directory entry durable too; a folder that cannot be opened for this is
// left to the file system's own ordering.
void sync_folder(int folder) {
  const Result<Fd> fd = reopen_folder(folder);
  if (fd) ::fsync(fd->get());
}

Status copy_regular_file(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  Result<Fd> opened = open_child(from_folder, from, OpenMode::read);
  if (!opened) return opened.take_error();
  const Fd source = std::move(*opened);
  if (Status regular = check_regular_file(source.get()); !regular) return regular;
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return now_failed();
  Result<Fd> created = open_child_for_writing(to_folder, to, WriteMode::create, info.st_mode & 07777);
  if (!created) return created.take_error();
  Fd target = std::move(*created);
  Status copied = copy_bytes(source, target);
  if (copied && ::fchmod(target.get(), info.st_mode & 07777) != 0) copied = now_failed();
  if (copied) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target.get(), times) != 0) copied = now_failed();
  }
  if (copied && ::fsync(target.get()) != 0) copied = now_failed();
  if (Status closed = target.close(); copied && !closed) copied = std::move(closed);
  if (!copied) {
    (void)remove_child(to_folder, to);
    return copied;
  }
  sync_folder(to_folder);
  return ok_status();
}

}  // namespace

Status copy_file(int from_folder, std::string_view from, int to_folder, std::string_view to) {
  const std::string from_name(from), to_name(to);
  if (child_type(from_folder, from_name) == EntryType::link) return copy_link(from_folder, from_name, to_folder, to_name);
  return copy_regular_file(from_folder, from_name, to_folder, to_name);
}

}  // namespace velmora
