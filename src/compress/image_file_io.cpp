// The image pipeline's file reads and writes, through the platform's file layer.
#include "compress/image_internal.h"
#include "platform/files.h"

namespace velmora {

Status save_webp(const DecodedImage& image, float quality, const std::string& path) {
  const std::string parent = parent_of(path);
  if (!parent.empty()) {
    if (auto made = create_folder_tree(parent); !made) return made.take_error();
  }
  Result<Fd> folder = open_path(parent.empty() ? std::string(".") : parent, OpenMode::folder);
  if (!folder) return folder.take_error();
  return save_webp(image, quality, *folder, split_last_name(path).second);
}

}  // namespace velmora
