#pragma once
// Cover images: one upright WebP, longer side at most 1600 pixels, quality 82.
#include <cstdint>
#include <string>

#include "host/result.h"

namespace velmora {

inline constexpr uint32_t kCoverMaxSide = 1600;
inline constexpr float kCoverQuality = 82.0f;

// Writes "cover.webp" into the folder's "__brindle_temp" (made first, with the folder when it
// is missing) and gives "cover.webp".
Result<std::string> compress_cover(const std::string& folder, const std::string& src_path);

// The same into a new base folder "brindle_cover_<unix nanoseconds>" in the user's temp
// folder; gives the base folder's path.
Result<std::string> compress_cover_temp(const std::string& src_path);

}  // namespace velmora
