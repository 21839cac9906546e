#include "report/file_move.h"

#include "platform/files.h"

namespace velmora::report {

FileOps system_file_ops() {
  return FileOps{[](int from_folder, const std::string& from, int to_folder, const std::string& to) {
                   return rename_child(from_folder, from, to_folder, to);
                 },
                 [](int folder, const std::string& name) { return remove_child(folder, name); }};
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
