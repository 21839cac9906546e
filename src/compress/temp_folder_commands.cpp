#include "compress/temp_folder_commands.h"

#include <string_view>

#include "compress/directory_walk.h"
#include "compress/temp_paths.h"
#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace velmora {

std::vector<std::string> list_temp_previews(const std::string& folder, const DeniedPlaces& denied) {
  std::vector<std::string> listed;
  Result<HeldFolder> originals = hold_given_folder(folder, OpenMode::location, denied);
  if (!originals) return listed;
  // Only the temp folder's own files are listed: a link in its place, or inside it, is not
  // the host's and is never followed.
  Result<HeldFolder> temp = enter_below(*originals, kTempFolderName, OpenMode::location);
  if (!temp) return listed;
  walk_tree(*temp, temp_folder_of(folder), Links::as_entries, [&](const WalkEntry& entry) {
    if (entry.kind != EntryKind::File || entry.parts.empty()) return;
    const std::string name = to_valid_utf8(entry.parts.back());
    if (!name.ends_with(".webp") && name != kDimsFileName) return;
    std::string rel;
    for (const std::string& part : entry.parts) {
      if (!rel.empty()) rel += '/';
      rel += to_valid_utf8(part);
    }
    listed.push_back(std::move(rel));
  });
  return listed;
}

Status delete_temp(const std::string& folder, const DeniedPlaces& denied) {
  // An empty folder text names no folder, so there is no temp folder to remove.
  if (!os_path(folder)) return ok_status();
  WalkedPath walked = walk_as_given(folder, PathEnd::follow, denied);
  if (walked.denied) return walk_failure(walked);
  Result<HeldFolder> originals = hold_reached(walked, OpenMode::location, denied);
  // No folder, so no temp folder in it.
  if (!originals) return ok_status();
  // A link in the temp folder's place counts by where it leads; only the link is removed.
  if (type_below(*originals, kTempFolderName, LastLink::follow) != EntryType::folder) return ok_status();
  return remove_tree_below(*originals, kTempFolderName);
}

}  // namespace velmora
