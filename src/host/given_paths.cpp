#include "host/given_paths.h"

#include <cerrno>

namespace velmora {

WalkedPath walk_as_given(const std::string& path, PathEnd end, const DeniedPlaces& denied) {
  // The working folder as the system finds it, through /proc; "" stays empty, and names nothing.
  return walk_path(path.empty() || path.front() == '/' ? path : "/proc/self/cwd/" + path, end, denied);
}

Error walk_failure(WalkedPath& walked) {
  if (walked.denied) return Error{std::string(kProfileRefusalText), EACCES};
  return walked.reached.take_error();
}

Result<Fd> open_reached(const WalkedPath& walked, OpenMode mode) {
  if (!walked.name.empty()) return open_child(walked.folder, walked.name, mode);
  if (mode == OpenMode::read) return os_failure("", EISDIR);
  return reopen_folder(walked.folder.get(), mode);
}

Result<Fd> open_as_given(const std::string& path, OpenMode mode, const DeniedPlaces& denied) {
  WalkedPath walked = walk_as_given(path, PathEnd::follow, denied);
  if (!walked.reached) return walk_failure(walked);
  return open_reached(walked, mode);
}

Result<HeldFolder> hold_given_folder(const std::string& path, OpenMode mode, const DeniedPlaces& denied) {
  WalkedPath walked = walk_as_given(path, PathEnd::follow, denied);
  if (!walked.reached) return walk_failure(walked);
  return hold_reached(walked, mode, denied);
}

}  // namespace velmora
