#include "host/file_commands.h"

#include <cerrno>

#include "host/file_answer.h"
#include "platform/files.h"

namespace velmora {
namespace {

// The file a walk reached, for writing; a walk that ends at a folder itself names no file.
Result<Fd> open_reached_for_writing(WalkedPath& walked, WriteMode mode) {
  if (!walked.reached) return walk_failure(walked);
  if (walked.name.empty()) return os_failure("", EISDIR);
  return open_child_for_writing(walked.folder.get(), walked.name, mode);
}

}  // namespace

Result<std::string> read_whole_file_answer(const std::string& path, const DeniedPlaces& denied) {
  const std::string what = "read " + path;  // the path as received
  Result<const char*> system_path = os_path(path);
  if (!system_path) return os_failure(what, system_path.take_error());
  // Opened without blocking, so a FIFO cannot hang the worker; only a regular file is read, so
  // a device cannot fill its memory.
  Result<Fd> file = open_as_given(path, OpenMode::read, denied);
  if (!file) return os_failure(what, file.take_error());
  Result<std::string> text = read_file_answer(*file, AnswerForm::byte_array);
  if (!text) return os_failure(what, text.take_error());
  return text;
}

Status write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, const DeniedPlaces& denied) {
  const std::string what = "write " + path;  // the path as received
  Result<const char*> system_path = os_path(path);
  if (!system_path) return os_failure(what, system_path.take_error());
  // A parent that cannot be made shows up as the open's own error below; one that leads into a
  // denied place is refused at once.
  std::vector<std::string> made;
  if (const std::string parent = parent_of(path); !parent.empty()) {
    WalkedPath folders = walk_as_given(parent, PathEnd::make_folders, denied);
    if (folders.denied) return os_failure(what, walk_failure(folders));
    made = std::move(folders.made);
  }
  WalkedPath target = walk_as_given(path, PathEnd::create, denied);
  Result<Fd> file = open_reached_for_writing(target, WriteMode::truncate);
  if (!file) {
    // The folders were made for this file only.
    remove_created_folders(made);
    return os_failure(what, file.take_error());
  }
  Status written = write_all(*file, bytes);
  if (written) written = file->close();
  if (!written) return os_failure(what, written.take_error());
  return ok_status();
}

Status append_debug_line(const std::string& folder, const std::string& line, const DeniedPlaces& denied) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) return system_folder.take_error();
  // One walk judges the folder and the log in it, wherever their links lead.
  WalkedPath log_path = walk_as_given(join_path(folder, kDebugLogName), PathEnd::create, denied);
  Result<Fd> log = open_reached_for_writing(log_path, WriteMode::append);
  if (!log) return log.take_error();
  // One write for the line and its line feed, so lines of successive calls never interleave.
  std::string record = line;
  record.push_back('\n');
  Status written = write_all(*log, std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  if (written) written = log->close();
  return written;
}

}  // namespace velmora
