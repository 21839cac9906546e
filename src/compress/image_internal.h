#pragma once
// Pieces shared by the image pipeline's own files. Not for other subsystems:
// they use image_pipeline.h.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compress/image_pipeline.h"
#include "compress/resize_kernels.h"
#include "host/result.h"

namespace velmora::imaging {

// Largest decoded image, in bytes of samples. What an image leaves of it is
// the decoder's allowance for its own work.
inline constexpr uint64_t kDecodedSizeLimit = 536870912;  // 512 MiB
inline constexpr const char* kMemoryLimitText = "Memory limit exceeded";

// width * height * bytes per pixel, without overflow.
uint64_t decoded_size(uint32_t width, uint32_t height, PixelLayout layout);

// Gives an image a size and layout, keeping its sample vector's memory: within what it
// already holds nothing is zeroed (whoever reshapes overwrites every sample); only growth
// is. A large buffer that has to grow is allocated afresh, with transparent huge pages
// asked for before its first touch.
void reshape_image(DecodedImage& image, uint32_t width, uint32_t height, PixelLayout layout);

// Packed 8-bit RGB rows of an image: its own samples when they are already that, else
// convert_to_rgb8's result in `scratch`.
const uint8_t* rgb8_rows(const DecodedImage& image, std::vector<uint8_t>& scratch);

// A width and a height.
struct Extent {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size rule: the image's size scaled by min(box_w / W, box_h / H), sides rounded and at
// least 1; the same size when the box equals it or a side is 0.
Extent fit_extent(uint32_t w, uint32_t h, uint32_t box_w, uint32_t box_h);
// The box of fit_to_width for a width bound that is already at most the image's width.
Extent width_bound(uint32_t max_w);
// The box of fit_into_square.
Extent square_bound(uint32_t w, uint32_t h, uint32_t max_side);

// Lanczos3 from `image` to `size` into `out` (reshaped), `scratch` holding the float rows.
void resize_into(const DecodedImage& image, Extent size, DecodedImage& out, std::vector<float>& scratch,
                 Kernel kernel = Kernel::best);

// apply_orientation into `out` (reshaped) instead of a new image.
void orient_into(const DecodedImage& image, uint32_t orientation, DecodedImage& out);

// What decoding an image will hold, known from its header before any pixel is decoded.
struct DecodeNeed {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgb8;  // of the decoded image
  uint64_t decoder_bytes = 0;             // the decoder's own buffers besides the image, freed when it ends
};

// Asked once the header is read, before the image's memory is taken; an error ends the decode
// with its text. It must not throw.
using DecodeGate = std::function<Status(const DecodeNeed&)>;

// open_image into a caller's image, whose buffers are reused, with a gate before the pixels
// (none: every image within the size limit goes on). On failure the image holds nothing useful.
Status open_image_into(const std::string& path, DecodedImage& image, const DecodeGate& gate = {});
// The same of a file already open for reading; `path` tells the extension.
Status decode_image_file(const Fd& file, std::string_view path, DecodedImage& image, const DecodeGate& gate = {});

// One lossy WebP file's bytes, with the configuration save_webp uses; `rgb` is scratch for
// layouts that are not packed RGB. Error: the encoder's error name.
Result<std::vector<uint8_t>> encode_webp(const DecodedImage& image, float quality, std::vector<uint8_t>& rgb);

// The extension of a path's last component (the text after its last full
// stop), or nothing when it has none or it is empty.
std::optional<std::string> path_extension(std::string_view path);

// The error text for an extension outside the format table.
std::string unrecognized_extension_text(std::string_view extension);

// Decoders into a caller's image; the file is already known to open. Error texts are final.
Status decode_jpeg_file(const Fd& file, DecodedImage& image, const DecodeGate& gate);
Status decode_png_file(int fd, DecodedImage& image, const DecodeGate& gate);

}  // namespace velmora::imaging
