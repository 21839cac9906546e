#pragma once
// Where a moved photo goes: into "deleted" right under the path's first folder (deeper folders
// kept beneath it), or into "deleted" in the originals folder for a photo lying there directly.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::report {

struct Destination {
  std::vector<std::string> folders;  // components below the originals folder
  std::string name;                  // last segment of the path, ".", the found extension
  std::string display_folder;        // full path of the destination's folder
  std::string display_path;          // full path of the destination
};

// `path` passed names_file_inside; `extension` is the candidate that found the photo.
Destination destination_of(std::string_view folder, std::string_view path, std::string_view extension);

}  // namespace velmora::report
