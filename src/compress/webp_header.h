#pragma once
// The width and height a WebP file's header states, without decoding any pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// From the first bytes of a RIFF/WEBP file whose first chunk is "VP8 ", "VP8L" or "VP8X".
// Nothing when the bytes end before the size or are not such a file.
std::optional<ImageSize> webp_size_from_header(const uint8_t* bytes, size_t size);

// The same for a file; nothing when it cannot be opened or read.
std::optional<ImageSize> read_webp_size(const std::string& path);

}  // namespace velmora
