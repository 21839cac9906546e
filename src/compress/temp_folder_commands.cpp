#include "compress/temp_folder_commands.h"

#include <string_view>

#include "compress/directory_walk.h"
#include "compress/file_system.h"
#include "compress/temp_paths.h"
#include "platform/utf8.h"

namespace velmora {

std::vector<std::string> list_temp_previews(const std::string& folder) {
  std::vector<std::string> listed;
  const std::string temp = temp_folder_of(folder);
  if (!is_directory(temp)) return listed;
  walk_tree(temp, [&](const WalkEntry& entry) {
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

Status delete_temp(const std::string& folder) {
  const std::string temp = temp_folder_of(folder);
  if (!is_directory(temp)) return ok_status();
  return remove_tree(temp);
}

}  // namespace velmora
