// Aspect-preserving Lanczos3 resize, separable: columns first into a float
// image, then rows. Filter weights are computed once per target row and column.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"

namespace velmora {
namespace {

constexpr double kSupport = 3.0;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double a = std::numbers::pi * x;
  return std::sin(a) / a;
}

double lanczos3(double x) { return std::abs(x) < kSupport ? sinc(x) * sinc(x / kSupport) : 0.0; }

// The taps of one pass: target sample i reads `count[i]` source samples from
// `first[i]`, weighted by weights[offset[i] ...].
struct Taps {
  std::vector<uint32_t> first;
  std::vector<uint32_t> count;
  std::vector<size_t> offset;
  std::vector<float> weights;
};

Taps make_taps(uint32_t n, uint32_t n_target) {
  Taps taps;
  taps.first.resize(n_target);
  taps.count.resize(n_target);
  taps.offset.resize(n_target);
  const double ratio = static_cast<double>(n) / n_target;
  const double scale = std::max(1.0, ratio);
  const double reach = kSupport * scale;
  std::vector<double> local;
  for (uint32_t i = 0; i < n_target; ++i) {
    const double centre = (i + 0.5) * ratio;
    const int64_t left = std::clamp<int64_t>(static_cast<int64_t>(std::floor(centre - reach)), 0, int64_t{n} - 1);
    const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(centre + reach)), left + 1, int64_t{n});
    local.clear();
    double sum = 0.0;
    for (int64_t j = left; j < right; ++j) {
      const double w = lanczos3((static_cast<double>(j) + 0.5 - centre) / scale);
      local.push_back(w);
      sum += w;
    }
    taps.first[i] = static_cast<uint32_t>(left);
    taps.count[i] = static_cast<uint32_t>(right - left);
    taps.offset[i] = taps.weights.size();
    if (sum == 0.0 || !std::isfinite(sum)) {
      // Only when enlarging a side of one or two samples far beyond the
      // kernel: take the nearest sample rather than divide by zero.
      const int64_t nearest = std::clamp<int64_t>(static_cast<int64_t>(centre), left, right - 1);
      for (int64_t j = left; j < right; ++j) taps.weights.push_back(j == nearest ? 1.0f : 0.0f);
      continue;
    }
    for (double w : local) taps.weights.push_back(static_cast<float>(w / sum));
  }
  return taps;
}

// acc[k] += w * src[k]; the vertical pass's inner loop, written to vectorise.
template <typename T>
inline void add_weighted(float* __restrict acc, const T* __restrict src, float w, size_t n) {
  for (size_t k = 0; k < n; ++k) acc[k] += w * static_cast<float>(src[k]);
}

__attribute__((target_clones("avx2", "default"))) void add_weighted_u8(float* __restrict acc,
                                                                       const uint8_t* __restrict src, float w,
                                                                       size_t n) {
  add_weighted(acc, src, w, n);
}

__attribute__((target_clones("avx2", "default"))) void add_weighted_u16(float* __restrict acc,
                                                                        const uint16_t* __restrict src, float w,
                                                                        size_t n) {
  add_weighted(acc, src, w, n);
}

inline void add_weighted_row(float* acc, const uint8_t* src, float w, size_t n) { add_weighted_u8(acc, src, w, n); }
inline void add_weighted_row(float* acc, const uint16_t* src, float w, size_t n) { add_weighted_u16(acc, src, w, n); }

// Columns: source rows of `row_len` samples, `taps` over the rows.
template <typename T>
std::vector<float> resample_columns(const T* src, size_t row_len, const Taps& taps) {
  constexpr size_t kStrip = 2048;  // keeps the accumulator strip in the first-level cache
  const size_t rows = taps.first.size();
  std::vector<float> out(rows * row_len, 0.0f);
  for (size_t i = 0; i < rows; ++i) {
    float* acc_row = out.data() + i * row_len;
    const float* w = taps.weights.data() + taps.offset[i];
    for (size_t x0 = 0; x0 < row_len; x0 += kStrip) {
      const size_t n = std::min(kStrip, row_len - x0);
      for (uint32_t k = 0; k < taps.count[i]; ++k) {
        add_weighted_row(acc_row + x0, src + (taps.first[i] + k) * row_len + x0, w[k], n);
      }
    }
  }
  return out;
}

template <typename T>
inline T to_sample(float v) {
  constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
  if (!(v > 0.0f)) return 0;  // negative, zero or NaN
  if (v >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(v + 0.5f);
}

// Rows: each of `rows` float rows of `width` pixels of C channels into T rows.
template <typename T, uint32_t C>
void resample_rows(const float* src, uint32_t width, size_t rows, const Taps& taps, T* dst) {
  const size_t out_width = taps.first.size();
  for (size_t y = 0; y < rows; ++y) {
    const float* row = src + y * size_t{width} * C;
    T* out = dst + y * out_width * C;
    for (size_t i = 0; i < out_width; ++i) {
      const float* w = taps.weights.data() + taps.offset[i];
      const float* px = row + size_t{taps.first[i]} * C;
      float acc[C] = {};
      for (uint32_t k = 0; k < taps.count[i]; ++k, px += C) {
        for (uint32_t c = 0; c < C; ++c) acc[c] += w[k] * px[c];
      }
      for (uint32_t c = 0; c < C; ++c) out[i * C + c] = to_sample<T>(acc[c]);
    }
  }
}

template <typename T>
void resample(const T* src, uint32_t w, uint32_t h, uint32_t channels, uint32_t new_w, uint32_t new_h, T* dst) {
  const size_t row_len = size_t{w} * channels;
  std::vector<float> columns;
  if (new_h == h) {
    columns.assign(src, src + row_len * h);
  } else {
    columns = resample_columns(src, row_len, make_taps(h, new_h));
  }
  if (new_w == w) {
    for (size_t k = 0; k < columns.size(); ++k) dst[k] = to_sample<T>(columns[k]);
    return;
  }
  const Taps taps = make_taps(w, new_w);
  switch (channels) {
    case 1: resample_rows<T, 1>(columns.data(), w, new_h, taps, dst); break;
    case 2: resample_rows<T, 2>(columns.data(), w, new_h, taps, dst); break;
    case 3: resample_rows<T, 3>(columns.data(), w, new_h, taps, dst); break;
    default: resample_rows<T, 4>(columns.data(), w, new_h, taps, dst); break;
  }
}

uint32_t scaled_side(uint32_t side, double scale) {
  const double v = std::round(static_cast<double>(side) * scale);
  if (!(v >= 1.0)) return 1;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

}  // namespace

DecodedImage resize_to_fit(const DecodedImage& image, uint32_t box_w, uint32_t box_h) {
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  if ((box_w == w && box_h == h) || w == 0 || h == 0) return image;
  const double scale = std::min(static_cast<double>(box_w) / w, static_cast<double>(box_h) / h);
  const uint32_t new_w = scaled_side(w, scale);
  const uint32_t new_h = scaled_side(h, scale);
  if (new_w == w && new_h == h) return image;

  const uint32_t channels = channel_count(image.layout);
  const size_t needed = size_t{w} * h * channels;
  DecodedImage out = imaging::make_image(new_w, new_h, image.layout);
  if (has_16bit_samples(image.layout)) {
    if (image.samples16.size() >= needed) {
      resample(image.samples16.data(), w, h, channels, new_w, new_h, out.samples16.data());
    }
  } else if (image.samples8.size() >= needed) {
    resample(image.samples8.data(), w, h, channels, new_w, new_h, out.samples8.data());
  }
  return out;
}

DecodedImage fit_to_width(const DecodedImage& image, uint32_t max_w) {
  return resize_to_fit(image, std::min(image.width, max_w), 4294967295u);
}

DecodedImage fit_into_square(const DecodedImage& image, uint32_t max_side) {
  const uint32_t side = std::min(std::max(image.width, image.height), max_side);
  return resize_to_fit(image, side, side);
}

}  // namespace velmora
