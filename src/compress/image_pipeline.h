#pragma once
// Photo file -> upright, resized, lossy WebP file. Plain functions over a plain
// record; nothing is kept between calls and every function is safe to call from
// any thread at the same time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"
#include "platform/files.h"

namespace velmora {

// Grey, grey + alpha, RGB, RGBA, with 8- or 16-bit samples.
enum class PixelLayout { L8, La8, Rgb8, Rgba8, L16, La16, Rgb16, Rgba16 };

// Channels per pixel of a layout (1 to 4).
uint32_t channel_count(PixelLayout layout);
// True for the four 16-bit layouts.
bool has_16bit_samples(PixelLayout layout);
// Bytes per pixel: channels x 1 or 2.
uint32_t bytes_per_pixel(PixelLayout layout);

// A decoded image. Rows top to bottom, pixels left to right, channels
// interleaved in the layout's order. 8-bit layouts use samples8 only, 16-bit
// layouts samples16 only (native-endian values 0..65535); the other vector is
// empty. The used vector holds width * height * channel_count(layout) samples.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgb8;
  std::vector<uint8_t> samples8;
  std::vector<uint16_t> samples16;
};

// EXIF Orientation (tag 0x0112 of IFD0) of a JPEG, PNG, TIFF, WebP or HEIF
// file, unchanged. Every problem (unreadable file, no EXIF, wrong value type,
// no value) gives 1. Never fails.
uint32_t read_orientation(const std::string& path);
// The same of a file already open for reading (at its start).
uint32_t read_orientation(const Fd& file);

// Decodes a JPEG or PNG file, the decoder chosen by the file's extension alone.
// Error texts: the system's error text, "The image format could not be
// determined", "The file extension `...` was not recognized as an image
// format", "The image format <Name> is not supported", "Memory limit exceeded",
// "Format error decoding Jpeg: ..." / "Format error decoding Png: ...".
Result<DecodedImage> open_image(const std::string& path);

// Turns a stored image upright by its EXIF orientation (2..8); every other
// value gives the image back unchanged. Takes over the image.
DecodedImage apply_orientation(DecodedImage image, uint32_t orientation);

// read_orientation + open_image + apply_orientation. Error: path + ": " +
// open_image's text (the path made valid UTF-8).
Result<DecodedImage> load_upright_image(const std::string& path);

// Aspect-preserving Lanczos3 resize into a box; same layout. Gives an exact
// copy when no resampling is needed.
DecodedImage resize_to_fit(const DecodedImage& image, uint32_t box_w, uint32_t box_h);
// Width min(W, max_w) (at least 1), height in proportion.
DecodedImage fit_to_width(const DecodedImage& image, uint32_t max_w);
// Longer side min(max(W, H), max_side), the shorter in proportion.
DecodedImage fit_into_square(const DecodedImage& image, uint32_t max_side);

// Packed 8-bit RGB rows (3 * width bytes a row); alpha dropped, 16-bit samples
// as (v + 128) / 257.
std::vector<uint8_t> convert_to_rgb8(const DecodedImage& image);

// Writes the image as one lossy WebP file at a quality on libwebp's 0..100
// scale to the file `name` in `folder`. The file appears at its name only
// once it is whole. Errors: the system's error text or the encoder's error
// name ("VP8_ENC_ERROR_BAD_DIMENSION", ...).
Status save_webp(const DecodedImage& image, float quality, const Fd& folder, std::string_view name);
// The same to a path, creating its missing parent folders.
Status save_webp(const DecodedImage& image, float quality, const std::string& path);

}  // namespace velmora
