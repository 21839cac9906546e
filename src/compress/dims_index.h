#pragma once
// "_dims.json": each photo's `rel` to the width and height of its thumbnail.
#include <map>
#include <string>

#include "compress/webp_header.h"
#include "host/result.h"
#include "platform/files.h"

namespace velmora {

// Ordered by the keys' bytes; a key that begins a longer one comes first.
using DimsIndex = std::map<std::string, ImageSize>;

// One compact JSON object: {"rel":[width,height],...}.
std::string dims_index_json(const DimsIndex& index);

// Writes the whole index to the temp folder's "_dims.json", replacing it only once complete.
Status write_dims_index(const Fd& temp_folder, const DimsIndex& index);

}  // namespace velmora
