#include "compress/temp_paths.h"

#include <cerrno>

#include "host/given_paths.h"

namespace velmora {

Result<HeldFolder> hold_originals(const std::string& folder, MissingFolder missing, const DeniedPlaces& denied) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) {
    if (missing == MissingFolder::refuse) return error(std::string(kFolderMissingText));
    return system_folder.take_error();
  }
  // As `mkdir -p` makes it, links followed; "/." so that the folder's place must be a folder
  // (a file there gives ENOTDIR, as making the temp folder inside it would).
  WalkedPath walked = missing == MissingFolder::create ? walk_as_given(join_path(folder, "."), PathEnd::make_folders, denied)
                                                       : walk_as_given(folder, PathEnd::follow, denied);
  if (!walked.reached) {
    if (missing == MissingFolder::refuse && !walked.denied && walked.reached.os_code() == ENOENT) {
      return error(std::string(kFolderMissingText));
    }
    return walk_failure(walked);
  }
  return hold_reached(walked, OpenMode::folder, denied);
}

Result<HeldFolder> make_temp_folder(FolderBelow originals) {
  // Made inside the folder held, so a folder renamed or removed meanwhile is never made anew
  // under its old name.
  Status made = make_folder_below(originals, kTempFolderName);
  if (!made && made.os_code() != EEXIST) return made.take_error();
  // Taken by anything but a folder (links followed, as the tree's creation judges it): the
  // creation's own failure.
  if (!made && type_below(originals, kTempFolderName, LastLink::follow) != EntryType::folder) return made.take_error();
  return enter_below(originals, kTempFolderName, OpenMode::folder);
}

}  // namespace velmora
