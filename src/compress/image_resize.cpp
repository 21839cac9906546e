// Aspect-preserving Lanczos3 resize, separable: columns first into a float
// image, then rows. Filter weights are computed once per target row and column.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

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

// The column pass's inner loop: acc[k] += w0 * s0[k] + ... for up to four
// source rows at once, eight samples at a time in vector registers.
using Floats8 = float __attribute__((vector_size(32)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Shorts8 = uint16_t __attribute__((vector_size(16)));

template <typename T, int Rows>
[[gnu::always_inline]] inline void add_weighted(float* __restrict acc, const T* const* rows, const float* w, size_t n) {
  using Samples8 = std::conditional_t<sizeof(T) == 1, Bytes8, Shorts8>;
  Floats8 wv[Rows];
  for (int r = 0; r < Rows; ++r) wv[r] = Floats8{} + w[r];
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    Floats8 a;
    std::memcpy(&a, acc + k, sizeof a);
    for (int r = 0; r < Rows; ++r) {
      Samples8 v;
      std::memcpy(&v, rows[r] + k, sizeof v);
      a += wv[r] * __builtin_convertvector(v, Floats8);
    }
    std::memcpy(acc + k, &a, sizeof a);
  }
  for (; k < n; ++k) {
    float a = acc[k];
    for (int r = 0; r < Rows; ++r) a += w[r] * static_cast<float>(rows[r][k]);
    acc[k] = a;
  }
}

template <typename T>
[[gnu::always_inline]] inline void add_weighted_rows(float* acc, const T* const* rows, const float* w, uint32_t count, size_t n) {
  uint32_t r = 0;
  for (; r + 4 <= count; r += 4) add_weighted<T, 4>(acc, rows + r, w + r, n);
  for (; r < count; ++r) add_weighted<T, 1>(acc, rows + r, w + r, n);
}

__attribute__((target_clones("avx2", "default"))) void add_weighted_rows_u8(float* acc, const uint8_t* const* rows,
                                                                          const float* w, uint32_t count,
                                                                          size_t n) {
  add_weighted_rows(acc, rows, w, count, n);
}

__attribute__((target_clones("avx2", "default"))) void add_weighted_rows_u16(float* acc,
                                                                           const uint16_t* const* rows,
                                                                           const float* w, uint32_t count,
                                                                           size_t n) {
  add_weighted_rows(acc, rows, w, count, n);
}

inline void add_weighted_rows_of(float* acc, const uint8_t* const* rows, const float* w, uint32_t count, size_t n) {
  add_weighted_rows_u8(acc, rows, w, count, n);
}
inline void add_weighted_rows_of(float* acc, const uint16_t* const* rows, const float* w, uint32_t count, size_t n) {
  add_weighted_rows_u16(acc, rows, w, count, n);
}

// Target row i of the column pass: a weighted sum of source rows of
// `row_len` samples, in strips that keep the accumulator in the first-level cache.
template <typename T>
void resample_column_row(const T* src, size_t row_len, const Taps& taps, size_t i, float* acc,
                         std::vector<const T*>& rows) {
  constexpr size_t kStrip = 2048;
  std::fill(acc, acc + row_len, 0.0f);
  const float* w = taps.weights.data() + taps.offset[i];
  const uint32_t count = taps.count[i];
  rows.resize(count);
  for (size_t x0 = 0; x0 < row_len; x0 += kStrip) {
    const size_t n = std::min(kStrip, row_len - x0);
    for (uint32_t k = 0; k < count; ++k) rows[k] = src + (taps.first[i] + k) * row_len + x0;
    add_weighted_rows_of(acc + x0, rows.data(), w, count, n);
  }
}

template <typename T>
inline T to_sample(float v) {
  constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
  if (!(v > 0.0f)) return 0;  // negative, zero or NaN
  if (v >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(v + 0.5f);
}

// One row of the row pass: a float row of C-channel pixels into T samples.
// A pixel's channels are summed together in one vector register; the row
// must hold three floats of padding after its last sample.
using Floats4 = float __attribute__((vector_size(16)));

template <typename T, uint32_t C>
void resample_row(const float* row, const Taps& taps, T* out) {
  const size_t out_width = taps.first.size();
  for (size_t i = 0; i < out_width; ++i) {
    const float* w = taps.weights.data() + taps.offset[i];
    const float* px = row + size_t{taps.first[i]} * C;
    Floats4 acc{};
    for (uint32_t k = 0; k < taps.count[i]; ++k, px += C) {
      // Four floats are read whatever C is (the row carries padding); the
      // lanes past C belong to the next pixel and are never used.
      Floats4 v;
      std::memcpy(&v, px, sizeof v);
      acc += w[k] * v;
    }
    for (uint32_t c = 0; c < C; ++c) out[i * C + c] = to_sample<T>(acc[c]);
  }
}

// Columns first, then rows. Each row of the float intermediate image is passed
// on to the row pass as soon as it is made, so the intermediate never exists
// whole: the result is the same, without a second image-sized allocation.
template <typename T>
void resample(const T* src, uint32_t w, uint32_t h, uint32_t channels, uint32_t new_w, uint32_t new_h, T* dst) {
  const size_t row_len = size_t{w} * channels;
  const size_t out_len = size_t{new_w} * channels;
  const bool columns_change = new_h != h;
  const bool rows_change = new_w != w;
  const Taps column_taps = columns_change ? make_taps(h, new_h) : Taps{};
  const Taps row_taps = rows_change ? make_taps(w, new_w) : Taps{};
  std::vector<float> row(row_len + 3, 0.0f);
  std::vector<const T*> source_rows;
  for (size_t y = 0; y < new_h; ++y) {
    if (columns_change) {
      resample_column_row(src, row_len, column_taps, y, row.data(), source_rows);
    } else {
      std::copy(src + y * row_len, src + (y + 1) * row_len, row.begin());
    }
    T* out = dst + y * out_len;
    if (!rows_change) {
      for (size_t k = 0; k < row_len; ++k) out[k] = to_sample<T>(row[k]);
      continue;
    }
    switch (channels) {
      case 1: resample_row<T, 1>(row.data(), row_taps, out); break;
      case 2: resample_row<T, 2>(row.data(), row_taps, out); break;
      case 3: resample_row<T, 3>(row.data(), row_taps, out); break;
      default: resample_row<T, 4>(row.data(), row_taps, out); break;
    }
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
