#pragma once
// Cover images: one upright WebP, longer side at most 1600 pixels, quality 82.
#include <cstdint>
#include <string>

#include "host/result.h"
#include "platform/path_walk.h"

namespace velmora {

inline constexpr uint32_t kCoverMaxSide = 1600;
inline constexpr float kCoverQuality = 82.0f;

// Writes "cover.webp" into the folder's "__brindle_temp" (made first, with the folder when it
// is missing) and gives "cover.webp". Neither the folder nor the source is taken from a denied
// place: the source's "<path>: " and the refusal, before anything is made; the refusal alone for
// the folder.
Result<std::string> compress_cover(const std::string& folder, const std::string& src_path,
                                   const DeniedPlaces& denied);

// The same into a new base folder "brindle_cover_<unix nanoseconds>" in the user's temp
// folder (none made for a refused source); gives the base folder's path.
Result<std::string> compress_cover_temp(const std::string& src_path, const DeniedPlaces& denied);

}  // namespace velmora
