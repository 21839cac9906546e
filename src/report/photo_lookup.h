#pragma once
// Finding the photo file of a report path inside the originals folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/folder_walk.h"

namespace velmora::report {

// The extensions tried in turn in place of the path's own.
inline constexpr std::string_view kPhotoExtensions[] = {"jpg", "jpeg", "JPG", "JPEG"};

// False when the path cannot name a file inside the folder: rooted ("/" or "\"), a drive
// prefix, a ".." segment ("/" and "\" both separate), an empty or "." last segment.
bool names_file_inside(std::string_view path);

// The path's segments; "/" and "\" both separate.
std::vector<std::string_view> path_segments(std::string_view path);

// The name with the part after its last dot replaced by `extension` (a name without a dot,
// or whose only dot is its first character, gets the dot added).
std::string with_extension(std::string_view name, std::string_view extension);

struct SourcePhoto {
  int folder_fd = -1;         // the photo's folder; owned by the walker that found it
  std::string name;           // file name inside that folder
  std::string_view extension; // the candidate that matched, in its own letter case
  std::string display_path;   // the folder text, "/", the path with the candidate extension
};

// The first candidate that is a regular file (a symbolic link in the last place is followed
// for that test; one that leads into a denied place leads nowhere). Folders on the way are
// entered only when they are real folders. With `names`, candidates missing from their folder's
// listing are passed over without a query.
std::optional<SourcePhoto> locate_source(FolderWalker& walker, std::string_view folder, std::string_view path,
                                         FolderNames* names = nullptr);

// The full path of the photo of `path` inside `folder`, or none.
std::optional<std::string> find_source_jpeg(const std::string& folder, std::string_view path,
                                            const DeniedPlaces& denied);

}  // namespace velmora::report
