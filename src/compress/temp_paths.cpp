#include "compress/temp_paths.h"

#include <cerrno>

#include "host/given_paths.h"

namespace velmora {

Result<std::string> temp_folder_path(const std::string& folder) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) return system_folder.take_error();
  return temp_folder_of(folder);
}

Result<Fd> make_temp_folder(const std::string& folder, MissingFolder missing, const DeniedPlaces& denied) {
  const auto refused = [missing](Error failure) -> Error {
    if (missing == MissingFolder::refuse && failure.os_code == ENOENT) return error(std::string(kFolderMissingText));
    return failure;
  };
  Result<std::string> temp = temp_folder_path(folder);
  if (!temp) return refused(temp.take_error());
  if (missing == MissingFolder::create) {
    // As `mkdir -p` makes it, links followed.
    if (WalkedPath made = walk_as_given(*temp, PathEnd::make_folders, denied); !made.reached) {
      return walk_failure(made);
    }
  }
  Result<Fd> parent = open_as_given(folder, OpenMode::folder, denied);
  if (!parent) return refused(parent.take_error());
  if (missing == MissingFolder::refuse) {
    // Made inside the folder just opened, so a folder renamed or removed meanwhile is never
    // made anew under its old name.
    Status made = make_folder(parent->get(), kTempFolderName);
    if (!made && made.os_code() != EEXIST) return refused(made.take_error());
    if (!made) {
      // Taken by anything but a folder (links followed, as the tree's creation judges it): the
      // creation's own failure.
      Result<EntryType> taken = child_type_as_given(parent->get(), kTempFolderName, denied);
      if (!taken) return taken.take_error();
      if (*taken != EntryType::folder) return refused(made.take_error());
    }
  }
  return open_child(*parent, kTempFolderName, OpenMode::folder);
}

}  // namespace velmora
