#pragma once
// What lies in an originals folder's "__brindle_temp", and its removal.
#include <string>
#include <vector>

#include "host/result.h"
#include "platform/path_walk.h"

namespace velmora {

// Paths relative to the temp folder ("/" between parts) of every ".webp" file and
// "_dims.json", in walk order; empty without a temp folder, and for a folder in a denied place
// (the command never fails).
std::vector<std::string> list_temp_previews(const std::string& folder, const DeniedPlaces& denied);

// Removes the temp folder with everything below it; nothing to do when it is not a folder. A
// link in its place counts by where it leads, and only the link goes. kProfileRefusalText when
// the folder leads into a denied place; a denied place inside stays, and the folders holding it.
Status delete_temp(const std::string& folder, const DeniedPlaces& denied);

}  // namespace velmora
