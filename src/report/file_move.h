#pragma once
// Moving one photo without ever losing it: rename, and when that fails, copy then delete.
#include <functional>
#include <string>

#include "platform/file_copy.h"
#include "platform/result.h"

namespace velmora::report {

// The two file-system steps a move may fail at, as parameters so the fallback can be driven
// in tests.
struct FileOps {
  // Renames a file; never replaces an existing destination.
  std::function<Status(int from_folder, const std::string& from, int to_folder, const std::string& to)> rename;
  // Deletes a file.
  std::function<Status(int folder, const std::string& name)> remove;
};

FileOps system_file_ops();

struct MoveOutcome {
  enum Kind { renamed, copied, failed } kind = failed;
  Error error;  // of the copy when it failed, else of the delete
};

// Rename; when the rename fails, copy (platform/file_copy.h) and then delete the original.
// When only the delete fails, both files stay.
MoveOutcome move_file(const FileOps& ops, int from_folder, const std::string& from, int to_folder,
                      const std::string& to);

}  // namespace velmora::report
