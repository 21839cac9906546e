// Layout facts and the conversion to the encoder's packed 8-bit RGB.
#include <cstring>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"

namespace velmora {

uint32_t channel_count(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::L8:
    case PixelLayout::L16:
      return 1;
    case PixelLayout::La8:
    case PixelLayout::La16:
      return 2;
    case PixelLayout::Rgb8:
    case PixelLayout::Rgb16:
      return 3;
    case PixelLayout::Rgba8:
    case PixelLayout::Rgba16:
      return 4;
  }
  return 3;
}

bool has_16bit_samples(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::L16:
    case PixelLayout::La16:
    case PixelLayout::Rgb16:
    case PixelLayout::Rgba16:
      return true;
    default:
      return false;
  }
}

uint32_t bytes_per_pixel(PixelLayout layout) {
  return channel_count(layout) * (has_16bit_samples(layout) ? 2 : 1);
}

namespace imaging {

uint64_t decoded_size(uint32_t width, uint32_t height, PixelLayout layout) {
  return uint64_t{width} * uint64_t{height} * bytes_per_pixel(layout);
}

DecodedImage make_image(uint32_t width, uint32_t height, PixelLayout layout) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  const size_t samples = size_t{width} * height * channel_count(layout);
  if (has_16bit_samples(layout)) {
    image.samples16.resize(samples);
  } else {
    image.samples8.resize(samples);
  }
  return image;
}

}  // namespace imaging

namespace {

// round(v / 257) for a 16-bit sample, exactly.
inline uint8_t narrow16(uint16_t v) { return static_cast<uint8_t>((uint32_t{v} + 128) / 257); }

template <typename Sample, typename Narrow>
void pick_rgb(const Sample* in, uint8_t* out, size_t pixels, uint32_t channels, bool grey, Narrow narrow) {
  for (size_t p = 0; p < pixels; ++p, in += channels, out += 3) {
    if (grey) {
      const uint8_t g = narrow(in[0]);
      out[0] = g;
      out[1] = g;
      out[2] = g;
    } else {
      out[0] = narrow(in[0]);
      out[1] = narrow(in[1]);
      out[2] = narrow(in[2]);
    }
  }
}

}  // namespace

std::vector<uint8_t> convert_to_rgb8(const DecodedImage& image) {
  const size_t pixels = size_t{image.width} * image.height;
  std::vector<uint8_t> rgb(pixels * 3);
  const uint32_t channels = channel_count(image.layout);
  const bool grey = channels < 3;
  if (has_16bit_samples(image.layout)) {
    if (image.samples16.size() < pixels * channels) return rgb;
    pick_rgb(image.samples16.data(), rgb.data(), pixels, channels, grey, narrow16);
  } else if (image.layout == PixelLayout::Rgb8) {
    if (image.samples8.size() < pixels * 3) return rgb;
    std::memcpy(rgb.data(), image.samples8.data(), pixels * 3);
  } else {
    if (image.samples8.size() < pixels * channels) return rgb;
    pick_rgb(image.samples8.data(), rgb.data(), pixels, channels, grey, [](uint8_t v) { return v; });
  }
  return rgb;
}

}  // namespace velmora
