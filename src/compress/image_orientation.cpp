// Turning a stored image upright by its EXIF orientation.
#include <algorithm>
#include <cstring>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"

namespace velmora {
namespace {

uint8_t* bytes_of(DecodedImage& image) {
  return has_16bit_samples(image.layout) ? reinterpret_cast<uint8_t*>(image.samples16.data()) : image.samples8.data();
}

const uint8_t* bytes_of(const DecodedImage& image) {
  return has_16bit_samples(image.layout) ? reinterpret_cast<const uint8_t*>(image.samples16.data())
                                          : image.samples8.data();
}

// Orientations 2 to 4 keep the size: each target row is a source row, maybe
// taken from the bottom, maybe reversed.
template <size_t Bpp>
void copy_rows(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, bool mirror_x, bool mirror_y) {
  const size_t stride = size_t{w} * Bpp;
  for (uint32_t v = 0; v < h; ++v) {
    const uint8_t* row = src + stride * (mirror_y ? h - 1 - v : v);
    uint8_t* out = dst + stride * v;
    if (!mirror_x) {
      std::memcpy(out, row, stride);
      continue;
    }
    for (uint32_t u = 0; u < w; ++u) std::memcpy(out + size_t{u} * Bpp, row + size_t{w - 1 - u} * Bpp, Bpp);
  }
}

// Orientations 5 to 8 swap the sides: target (u, v) takes source
// (x, y) = (v or W-1-v, u or H-1-u). Done in tiles so both sides stay in cache.
template <size_t Bpp>
void copy_transposed(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, bool reverse_x, bool reverse_y) {
  constexpr uint32_t kTile = 32;
  const uint32_t tw = h;  // target width
  const uint32_t th = w;  // target height
  const size_t src_stride = size_t{w} * Bpp;
  const size_t dst_stride = size_t{tw} * Bpp;
  for (uint32_t v0 = 0; v0 < th; v0 += kTile) {
    const uint32_t v1 = std::min(th, v0 + kTile);
    for (uint32_t u0 = 0; u0 < tw; u0 += kTile) {
      const uint32_t u1 = std::min(tw, u0 + kTile);
      for (uint32_t v = v0; v < v1; ++v) {
        const uint32_t x = reverse_x ? w - 1 - v : v;
        uint8_t* out = dst + dst_stride * v;
        for (uint32_t u = u0; u < u1; ++u) {
          const uint32_t y = reverse_y ? h - 1 - u : u;
          std::memcpy(out + size_t{u} * Bpp, src + src_stride * y + size_t{x} * Bpp, Bpp);
        }
      }
    }
  }
}

template <size_t Bpp>
void remap(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t orientation) {
  switch (orientation) {
    case 2: copy_rows<Bpp>(src, dst, w, h, true, false); break;
    case 3: copy_rows<Bpp>(src, dst, w, h, true, true); break;
    case 4: copy_rows<Bpp>(src, dst, w, h, false, true); break;
    case 5: copy_transposed<Bpp>(src, dst, w, h, false, false); break;  // (x, y) -> (y, x)
    case 6: copy_transposed<Bpp>(src, dst, w, h, false, true); break;   // (x, y) -> (H-1-y, x)
    case 7: copy_transposed<Bpp>(src, dst, w, h, true, true); break;    // (x, y) -> (H-1-y, W-1-x)
    case 8: copy_transposed<Bpp>(src, dst, w, h, true, false); break;   // (x, y) -> (y, W-1-x)
    default: break;
  }
}

}  // namespace

DecodedImage apply_orientation(DecodedImage image, uint32_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  const bool swaps = orientation >= 5;
  const size_t needed = size_t{w} * h * channel_count(image.layout);
  const size_t held = has_16bit_samples(image.layout) ? image.samples16.size() : image.samples8.size();
  if (held < needed) return image;
  if (w == 0 || h == 0) {
    if (swaps) std::swap(image.width, image.height);
    return image;
  }
  DecodedImage turned = imaging::make_image(swaps ? h : w, swaps ? w : h, image.layout);
  const uint8_t* src = bytes_of(static_cast<const DecodedImage&>(image));
  uint8_t* dst = bytes_of(turned);
  switch (bytes_per_pixel(image.layout)) {
    case 1: remap<1>(src, dst, w, h, orientation); break;
    case 2: remap<2>(src, dst, w, h, orientation); break;
    case 3: remap<3>(src, dst, w, h, orientation); break;
    case 4: remap<4>(src, dst, w, h, orientation); break;
    case 6: remap<6>(src, dst, w, h, orientation); break;
    case 8: remap<8>(src, dst, w, h, orientation); break;
    default: break;
  }
  return turned;
}

}  // namespace velmora
