#include "compress/temp_paths.h"

namespace velmora {

Result<std::string> temp_folder_path(const std::string& folder) {
  Result<const char*> system_folder = os_path(folder);
  if (!system_folder) return system_folder.take_error();
  return temp_folder_of(folder);
}

Result<Fd> make_temp_folder(const std::string& folder) {
  Result<std::string> temp = temp_folder_path(folder);
  if (!temp) return temp.take_error();
  if (auto made = create_folder_tree(*temp); !made) return made.take_error();
  Result<Fd> parent = open_path(folder, OpenMode::folder);
  if (!parent) return parent.take_error();
  return open_child(*parent, kTempFolderName, OpenMode::folder);
}

}  // namespace velmora
