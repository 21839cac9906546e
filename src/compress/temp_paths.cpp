#include "compress/temp_paths.h"

#include <cerrno>

namespace velmora {

Result<std::string> temp_folder_path(const std::string& folder) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) return system_folder.take_error();
  return temp_folder_of(folder);
}

Result<Fd> make_temp_folder(const std::string& folder, MissingFolder missing) {
  const auto refused = [missing](Error failure) -> Error {
    if (missing == MissingFolder::refuse && failure.os_code == ENOENT) return error(std::string(kFolderMissingText));
    return failure;
  };
  Result<std::string> temp = temp_folder_path(folder);
  if (!temp) return refused(temp.take_error());
  if (missing == MissingFolder::create) {
    if (auto made = create_folder_tree(*temp); !made) return made.take_error();
  }
  Result<Fd> parent = open_path(folder, OpenMode::folder);
  if (!parent) return refused(parent.take_error());
  if (missing == MissingFolder::refuse) {
    // Made inside the folder just opened, so a folder renamed or removed meanwhile is never
    // made anew under its old name.
    Status made = make_folder(parent->get(), kTempFolderName);
    // Taken by anything but a folder (links followed, as the tree's creation judges it): the
    // creation's own failure.
    if (!made && (made.os_code() != EEXIST ||
                  child_type(parent->get(), kTempFolderName, LastLink::follow) != EntryType::folder)) {
      return refused(made.take_error());
    }
  }
  return open_child(*parent, kTempFolderName, OpenMode::folder);
}

}  // namespace velmora
