#pragma once
// The width and height a WebP file's header states, without decoding any pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/held_folder.h"

namespace velmora {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// From the first bytes of a RIFF/WEBP file whose first chunk is "VP8 ", "VP8L" or "VP8X".
// Nothing when the bytes end before the size or are not such a file.
std::optional<ImageSize> webp_size_from_header(const uint8_t* bytes, size_t size);

// The same for a file `name` ("/" between parts) below `folder`, read only when it is a
// regular file reached without following a link; nothing when it cannot be opened or read.
std::optional<ImageSize> read_webp_size(FolderBelow folder, std::string_view name);
// The same for a path the caller chose (links followed, still regular files only).
std::optional<ImageSize> read_webp_size(const std::string& path);

}  // namespace velmora
