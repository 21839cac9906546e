#include "report/file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"

namespace velmora::report {
namespace {

Status now_failed() { return os_failure("", errno); }

Status system_rename(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return ok_status();
  if (errno != EINVAL && errno != ENOSYS) return now_failed();
  // The file system cannot refuse to replace: check once more, then rename plainly.
  struct stat info {};
  if (::fstatat(to_folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return os_failure("", EEXIST);
  if (::renameat(from_folder, from.c_str(), to_folder, to.c_str()) != 0) return now_failed();
  return ok_status();
}

Status system_remove(int folder, const std::string& name) {
  if (::unlinkat(folder, name.c_str(), 0) != 0) return now_failed();
  return ok_status();
}

Status copy_bytes(const Fd& from, const Fd& to) {
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(from.get(), buffer.data(), buffer.size());
    if (n == 0) return ok_status();
    if (n < 0) {
      if (errno == EINTR) continue;
      return now_failed();
    }
    if (Status written = write_all(to, std::span(buffer.data(), static_cast<size_t>(n))); !written) return written;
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
  const Fd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

Status copy_regular_file(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  const Fd source(::openat(from_folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.valid()) return now_failed();
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return now_failed();
  Fd target(::openat(to_folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777));
  if (!target.valid()) return now_failed();
  Status copied = copy_bytes(source, target);
  if (copied && ::fchmod(target.get(), info.st_mode & 07777) != 0) copied = now_failed();
  if (copied) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target.get(), times) != 0) copied = now_failed();
  }
  if (copied && ::fsync(target.get()) != 0) copied = now_failed();
  if (Status closed = target.close(); copied && !closed) copied = std::move(closed);
  if (!copied) {
    ::unlinkat(to_folder, to.c_str(), 0);
    return copied;
  }
  sync_folder(to_folder);
  return ok_status();
}

}  // namespace

FileOps system_file_ops() { return FileOps{system_rename, system_remove}; }

Status copy_file(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  struct stat info {};
  if (::fstatat(from_folder, from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return now_failed();
  if (S_ISLNK(info.st_mode)) return copy_link(from_folder, from, to_folder, to);
  return copy_regular_file(from_folder, from, to_folder, to);
}

MoveOutcome move_file(const FileOps& ops, int from_folder, const std::string& from, int to_folder,
                      const std::string& to) {
  if (ops.rename(from_folder, from, to_folder, to)) return {MoveOutcome::renamed, {}};
  // The rename's own reason is not reported; the copy or the delete tells what went wrong.
  if (Status copied = copy_file(from_folder, from, to_folder, to); !copied) return {MoveOutcome::failed, copied.take_error()};
  if (Status removed = ops.remove(from_folder, from); !removed) return {MoveOutcome::failed, removed.take_error()};
  return {MoveOutcome::copied, {}};
}

}  // namespace velmora::report
