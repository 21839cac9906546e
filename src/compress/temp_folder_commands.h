#pragma once
// What lies in an originals folder's "__brindle_temp", and its removal.
#include <string>
#include <vector>

#include "host/result.h"

namespace velmora {

// Paths relative to the temp folder ("/" between parts) of every ".webp" file and
// "_dims.json", in walk order; empty without a temp folder.
std::vector<std::string> list_temp_previews(const std::string& folder);

// Removes the temp folder with everything below it; nothing to do when it is not a folder.
Status delete_temp(const std::string& folder);

}  // namespace velmora
