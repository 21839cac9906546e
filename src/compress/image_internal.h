#pragma once
// Pieces shared by the image pipeline's own files. Not for other subsystems:
// they use image_pipeline.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compress/image_pipeline.h"
#include "host/result.h"

namespace velmora::imaging {

// Largest decoded image, in bytes of samples. What an image leaves of it is
// the decoder's allowance for its own work.
inline constexpr uint64_t kDecodedSizeLimit = 536870912;  // 512 MiB
inline constexpr const char* kMemoryLimitText = "Memory limit exceeded";

// width * height * bytes per pixel, without overflow.
uint64_t decoded_size(uint32_t width, uint32_t height, PixelLayout layout);

// An image of the given size with zeroed samples in the right vector.
DecodedImage make_image(uint32_t width, uint32_t height, PixelLayout layout);

// The extension of a path's last component (the text after its last full
// stop), or nothing when it has none or it is empty.
std::optional<std::string> path_extension(std::string_view path);

// The error text for an extension outside the format table.
std::string unrecognized_extension_text(std::string_view extension);

// Decoders; the file is already known to open. Error texts are final.
Result<DecodedImage> decode_jpeg_file(int fd);
Result<DecodedImage> decode_png_file(int fd);

// Reads a whole open regular file into memory; the error is the system's text.
Result<std::vector<uint8_t>> read_whole_file(int fd);

}  // namespace velmora::imaging
