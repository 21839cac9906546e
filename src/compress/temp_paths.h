#pragma once
// Names inside an originals folder that the scan and the job agree on, and the temp folder.
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/held_folder.h"
#include "platform/result.h"

namespace velmora {

inline constexpr std::string_view kTempFolderName = "__brindle_temp";
inline constexpr std::string_view kDimsFileName = "_dims.json";
inline constexpr std::string_view kThumbSuffix = "_thumb.webp";
inline constexpr std::string_view kViewSuffix = "_view.webp";
inline constexpr std::string_view kCoverFileName = "cover.webp";

// The folder's "__brindle_temp".
inline std::string temp_folder_of(std::string_view folder) { return join_path(folder, kTempFolderName); }

// The answer for an originals folder that is not there.
inline constexpr std::string_view kFolderMissingText = "Folder does not exist.";

// What holding an originals folder does when it is missing.
enum class MissingFolder {
  create,  // made with every missing parent (covers)
  refuse,  // kFolderMissingText, nothing made (the job: it must not report a folder that is gone as empty)
};

// The originals folder from the page, held for everything the command does below it. One that
// leads into a denied place gives kProfileRefusalText and nothing is made.
Result<HeldFolder> hold_originals(const std::string& folder, MissingFolder missing, const DeniedPlaces& denied);

// Makes the temp folder inside the originals folder when it is missing, and holds it. Only a
// real folder is the temp folder: a link in its place is not followed.
Result<HeldFolder> make_temp_folder(FolderBelow originals);

}  // namespace velmora
