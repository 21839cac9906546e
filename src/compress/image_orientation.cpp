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

template <size_t Bpp>
inline void swap_pixels(uint8_t* a, uint8_t* b) {
  uint8_t t[Bpp];
  std::memcpy(t, a, Bpp);
  std::memcpy(a, b, Bpp);
  std::memcpy(b, t, Bpp);
}

// Orientations 2 to 4 keep the size and are done in place: rows swapped top
// for bottom, pixels swapped left for right.
template <size_t Bpp>
void mirror_in_place(uint8_t* data, uint32_t w, uint32_t h, bool mirror_x, bool mirror_y) {
  const size_t stride = size_t{w} * Bpp;
  if (mirror_y) {
    for (uint32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(data + stride * top, data + stride * (top + 1), data + stride * bottom);
    }
  }
  if (mirror_x) {
    for (uint32_t v = 0; v < h; ++v) {
      uint8_t* row = data + stride * v;
      for (uint32_t l = 0, r = w - 1; l < r; ++l, --r) swap_pixels<Bpp>(row + size_t{l} * Bpp, row + size_t{r} * Bpp);
    }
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
void mirror(uint8_t* data, uint32_t w, uint32_t h, uint32_t orientation) {
  mirror_in_place<Bpp>(data, w, h, orientation != 4, orientation != 2);
}

template <size_t Bpp>
void transpose(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t orientation) {
  switch (orientation) {
    case 5: copy_transposed<Bpp>(src, dst, w, h, false, false); break;  // (x, y) -> (y, x)
    case 6: copy_transposed<Bpp>(src, dst, w, h, false, true); break;   // (x, y) -> (H-1-y, x)
    case 7: copy_transposed<Bpp>(src, dst, w, h, true, true); break;    // (x, y) -> (H-1-y, W-1-x)
    default: copy_transposed<Bpp>(src, dst, w, h, true, false); break;  // 8: (x, y) -> (y, W-1-x)
  }
}

template <template <size_t> class Op, typename... Args>
void by_pixel_size(uint32_t bpp, Args... args) {
  switch (bpp) {
    case 1: Op<1>::run(args...); break;
    case 2: Op<2>::run(args...); break;
    case 3: Op<3>::run(args...); break;
    case 4: Op<4>::run(args...); break;
    case 6: Op<6>::run(args...); break;
    case 8: Op<8>::run(args...); break;
    default: break;
  }
}

template <size_t Bpp>
struct Mirror {
  static void run(uint8_t* data, uint32_t w, uint32_t h, uint32_t o) { mirror<Bpp>(data, w, h, o); }
};

template <size_t Bpp>
struct Transpose {
  static void run(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t o) {
    transpose<Bpp>(src, dst, w, h, o);
  }
};

}  // namespace

DecodedImage apply_orientation(DecodedImage image, uint32_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  DecodedImage upright;
  imaging::orient_into(image, orientation, upright);
  return upright;
}

namespace imaging {

void orient_into(const DecodedImage& image, uint32_t orientation, DecodedImage& out) {
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  const size_t needed = size_t{w} * h * channel_count(image.layout);
  const size_t held = has_16bit_samples(image.layout) ? image.samples16.size() : image.samples8.size();
  if (orientation < 2 || orientation > 8 || held < needed) {
    out = image;
    return;
  }
  const bool swaps = orientation >= 5;
  reshape_image(out, swaps ? h : w, swaps ? w : h, image.layout);
  if (w == 0 || h == 0) return;
  const uint32_t bpp = bytes_per_pixel(image.layout);
  if (swaps) {
    by_pixel_size<Transpose>(bpp, bytes_of(image), bytes_of(out), w, h, orientation);
    return;
  }
  std::memcpy(bytes_of(out), bytes_of(image), needed * (has_16bit_samples(image.layout) ? 2 : 1));
  by_pixel_size<Mirror>(bpp, bytes_of(out), w, h, orientation);
}

}  // namespace imaging

}  // namespace velmora
