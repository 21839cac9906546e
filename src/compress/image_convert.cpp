// Layout facts and the conversion to the encoder's packed 8-bit RGB.
#include <sys/mman.h>

#include <cstdint>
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

namespace {

template <typename V>
void resize_keeping(V& samples, size_t count) {
  constexpr size_t kHugePageThreshold = size_t{4} << 20;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const size_t bytes = count * sizeof(typename V::value_type);
  if (samples.capacity() < count && bytes >= kHugePageThreshold) {
    // Asked before the first touch: a 24 MP photo then faults in 2 MiB pages, not 4 KiB ones.
    V fresh;
    samples = V();
    fresh.reserve(count);
    const auto begin = reinterpret_cast<uintptr_t>(fresh.data());
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    samples = std::move(fresh);
  }
  samples.resize(count);
}

}  // namespace

void reshape_image(DecodedImage& image, uint32_t width, uint32_t height, PixelLayout layout) {
  image.width = width;
  image.height = height;
  image.layout = layout;
  const size_t samples = size_t{width} * height * channel_count(layout);
  if (has_16bit_samples(layout)) {
    image.samples8.clear();
    resize_keeping(image.samples16, samples);
  } else {
    image.samples16.clear();
    resize_keeping(image.samples8, samples);
  }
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

namespace {

void convert_into(const DecodedImage& image, std::vector<uint8_t>& rgb) {
  const size_t pixels = size_t{image.width} * image.height;
  rgb.assign(pixels * 3, 0);
  const uint32_t channels = channel_count(image.layout);
  const bool grey = channels < 3;
  if (has_16bit_samples(image.layout)) {
    if (image.samples16.size() < pixels * channels) return;
    pick_rgb(image.samples16.data(), rgb.data(), pixels, channels, grey, narrow16);
  } else if (image.layout == PixelLayout::Rgb8) {
    if (image.samples8.size() < pixels * 3) return;
    std::memcpy(rgb.data(), image.samples8.data(), pixels * 3);
  } else {
    if (image.samples8.size() < pixels * channels) return;
    pick_rgb(image.samples8.data(), rgb.data(), pixels, channels, grey, [](uint8_t v) { return v; });
  }
}

}  // namespace

std::vector<uint8_t> convert_to_rgb8(const DecodedImage& image) {
  std::vector<uint8_t> rgb;
  convert_into(image, rgb);
  return rgb;
}

namespace imaging {

const uint8_t* rgb8_rows(const DecodedImage& image, std::vector<uint8_t>& scratch) {
  if (image.layout == PixelLayout::Rgb8 && image.samples8.size() >= size_t{image.width} * image.height * 3) {
    return image.samples8.data();
  }
  convert_into(image, scratch);
  return scratch.data();
}

}  // namespace imaging

}  // namespace velmora
