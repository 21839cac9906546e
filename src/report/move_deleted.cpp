#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/json.h"
#include "platform/os_error.h"
#include "platform/utf8.h"
#include "report/destination.h"
#include "report/moves.h"
#include "report/photo_lookup.h"

namespace velmora::report {
namespace {

// Whole seconds since 1970; 0 for a clock set before that.
uint64_t unix_seconds_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec < 0 ? 0 : static_cast<uint64_t>(now.tv_sec);
}

// Anything at all at the destination counts, a dangling link included: a move never replaces.
bool destination_exists(FolderWalker& walker, const Destination& destination) {
  std::vector<std::string_view> folders(destination.folders.begin(), destination.folders.end());
  const int parent = walker.open(folders);
  if (parent < 0) return false;
  struct stat info {};
  return ::fstatat(parent, destination.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Creates or truncates the log; a link in its place is refused rather than written through.
int write_log(int folder, const std::string& text) {
  const int fd = ::openat(folder, std::string(kMoveLogName).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failed = errno;
      ::close(fd);
      return failed;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

Result<MoveResult> move_deleted(const std::string& folder, const std::vector<Entry>& entries, bool dry_run,
                                const FileOps& ops) {
  const Fd root = open_folder(folder);
  if (!root.valid()) return error(std::string(kFolderNotFoundText));

  std::string log = "Brindle move-log \u2014 unixtime " + std::to_string(unix_seconds_now()) + "\n";
  log += "dry_run=";
  log += dry_run ? "true" : "false";
  log += "\n\n";

  MoveResult result;
  result.dry_run = dry_run;
  FolderWalker walker(root.get());
  for (const Entry& entry : entries) {
    walker.release_if_many();
    const auto source = locate_source(walker, folder, entry.path);
    if (!source) {
      log += "SKIP (not found): " + entry.path + "\n";
      ++result.skipped;
      continue;
    }
    const Destination destination = destination_of(folder, entry.path, source->extension);
    if (destination_exists(walker, destination)) {
      log += "SKIP (already moved): " + entry.path + "\n";
      ++result.skipped;
      continue;
    }
    if (dry_run) {
      ++result.moved;
      continue;
    }
    std::vector<std::string_view> folders(destination.folders.begin(), destination.folders.end());
    const int target = walker.create(folders);
    if (target < 0) {
      log += "ERROR mkdir " + destination.display_folder + ": " + os_error_text(-target) + "\n";
      ++result.errors;
      continue;
    }
    const MoveOutcome outcome = move_file(ops, source->folder_fd, source->name, target, destination.name);
    switch (outcome.kind) {
      case MoveOutcome::renamed:
        log += "MOVED: " + source->display_path + " -> " + destination.display_path + "\n";
        ++result.moved;
        break;
      case MoveOutcome::copied:
        log += "MOVED (copy): " + source->display_path + " -> " + destination.display_path + "\n";
        ++result.moved;
        break;
      case MoveOutcome::failed:
        log += "ERROR move " + entry.path + ": " + os_error_text(outcome.error) + "\n";
        ++result.errors;
        break;
    }
  }

  if (dry_run) return result;
  if (const int failed = write_log(root.get(), log)) return error(os_error_text(failed));
  result.log_path = to_valid_utf8(join_display(folder, kMoveLogName));
  return result;
}

std::string move_result_json(const MoveResult& result) {
  Json answer = Json::object();
  answer["moved"] = result.moved;
  answer["skipped"] = result.skipped;
  answer["errors"] = result.errors;
  answer["dry_run"] = result.dry_run;
  answer["log_path"] = result.log_path ? Json(*result.log_path) : Json(nullptr);
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velmora::report
