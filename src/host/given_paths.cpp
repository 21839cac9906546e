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

Result<EntryType> type_as_given(const std::string& path, const DeniedPlaces& denied) {
  WalkedPath walked = walk_as_given(path, PathEnd::follow, denied);
  if (walked.denied) return walk_failure(walked);
  // As for the system's stat: what cannot be reached is missing.
  if (!walked.reached) return EntryType::missing;
  if (walked.name.empty()) return EntryType::folder;
  return child_type(walked.folder, walked.name);
}

Result<EntryType> entry_type_as_given(const std::string& path, const DeniedPlaces& denied) {
  const EntryType type = path_type(path, LastLink::itself);
  if (type != EntryType::link) return type;
  return type_as_given(path, denied);
}

Result<EntryType> child_type_as_given(int folder, std::string_view name, const DeniedPlaces& denied) {
  const EntryType type = child_type(folder, name, LastLink::itself);
  if (type != EntryType::link) return type;
  // The link judged from where it stands: the folder's own entry in /proc leads there.
  return type_as_given("/proc/self/fd/" + std::to_string(folder) + "/" + std::string(name), denied);
}

}  // namespace velmora
