#pragma once
// Names inside an originals folder that the scan and the job agree on, and the temp folder.
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/path_walk.h"
#include "platform/result.h"

namespace velmora {

inline constexpr std::string_view kTempFolderName = "__brindle_temp";
inline constexpr std::string_view kDimsFileName = "_dims.json";
inline constexpr std::string_view kThumbSuffix = "_thumb.webp";
inline constexpr std::string_view kViewSuffix = "_view.webp";
inline constexpr std::string_view kCoverFileName = "cover.webp";

// The folder's "__brindle_temp".
inline std::string temp_folder_of(std::string_view folder) { return join_path(folder, kTempFolderName); }

// The same, for a folder text from the page: an empty text or one holding NUL names no folder.
Result<std::string> temp_folder_path(const std::string& folder);

// The answer for an originals folder that is not there.
inline constexpr std::string_view kFolderMissingText = "Folder does not exist.";

// What making the temp folder does when the folder it belongs in is missing.
enum class MissingFolder {
  create,  // made with every missing parent (covers)
  refuse,  // kFolderMissingText, nothing made (the job: it must not report a folder that is gone as empty)
};

// Makes the temp folder when it is missing, and opens it. Only a real folder is the temp
// folder: a link in its place is not followed. A folder, or a temp folder's link, that leads
// into a denied place gives kProfileRefusalText and nothing is made.
Result<Fd> make_temp_folder(const std::string& folder, MissingFolder missing, const DeniedPlaces& denied);

}  // namespace velmora
