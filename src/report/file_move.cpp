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

int system_rename(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse to replace: check once more, then rename plainly.
  struct stat info {};
  if (::fstatat(to_folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

int system_remove(int folder, const std::string& name) {
  return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

int copy_bytes(const Fd& from, const Fd& to) {
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(from.get(), buffer.data(), buffer.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (Status written = write_all(to, std::span(buffer.data(), static_cast<size_t>(n))); !written)
      return written.os_code();
  }
}

int copy_link(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  std::vector<char> target(4096);
  for (;;) {
    const ssize_t n = ::readlinkat(from_folder, from.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  target.push_back('\0');
  return ::symlinkat(target.data(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

// Makes the new directory entry durable too; a folder that cannot be opened for this is
// left to the file system's own ordering.
void sync_folder(int folder) {
  const Fd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

int copy_regular_file(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  const Fd source(::openat(from_folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.valid()) return errno;
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return errno;
  Fd target(::openat(to_folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777));
  if (!target.valid()) return errno;
  int failed = copy_bytes(source, target);
  if (!failed && ::fchmod(target.get(), info.st_mode & 07777) != 0) failed = errno;
  if (!failed) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target.get(), times) != 0) failed = errno;
  }
  if (!failed && ::fsync(target.get()) != 0) failed = errno;
  if (Status closed = target.close(); !closed && !failed) failed = closed.os_code();
  if (failed) {
    ::unlinkat(to_folder, to.c_str(), 0);
    return failed;
  }
  sync_folder(to_folder);
  return 0;
}

}  // namespace

FileOps system_file_ops() { return FileOps{system_rename, system_remove}; }

int copy_file(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  struct stat info {};
  if (::fstatat(from_folder, from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return copy_link(from_folder, from, to_folder, to);
  return copy_regular_file(from_folder, from, to_folder, to);
}

MoveOutcome move_file(const FileOps& ops, int from_folder, const std::string& from, int to_folder,
                      const std::string& to) {
  if (ops.rename(from_folder, from, to_folder, to) == 0) return {MoveOutcome::renamed, 0};
  // The rename's own reason is not reported; the copy or the delete tells what went wrong.
  if (const int failed = copy_file(from_folder, from, to_folder, to)) return {MoveOutcome::failed, failed};
  if (const int failed = ops.remove(from_folder, from)) return {MoveOutcome::failed, failed};
  return {MoveOutcome::copied, 0};
}

}  // namespace velmora::report
