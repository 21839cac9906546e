// Aspect-preserving Lanczos3 resize, separable: columns first into a float
// image, then rows. Filter weights are computed once per target row and column.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"
#include "compress/resize_kernels.h"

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

template <typename T>
void add_weighted_rows(float* acc, const T* const* rows, const float* w, uint32_t count, size_t n,
                       imaging::Kernel kernel) {
  if constexpr (sizeof(T) == 1) {
    imaging::pick_add_rows_u8(kernel)(acc, rows, w, count, n);
  } else {
    imaging::pick_add_rows_u16(kernel)(acc, rows, w, count, n);
  }
}

// Target row i of the column pass: a weighted sum of source rows of
// `row_len` samples, in strips that keep the accumulator in the first-level cache.
template <typename T>
void resample_column_row(const T* src, size_t row_len, const Taps& taps, size_t i, float* acc,
                         std::vector<const T*>& rows, imaging::Kernel kernel) {
  constexpr size_t kStrip = 2048;
  std::fill(acc, acc + row_len, 0.0f);
  const float* w = taps.weights.data() + taps.offset[i];
  const uint32_t count = taps.count[i];
  rows.resize(count);
  for (size_t x0 = 0; x0 < row_len; x0 += kStrip) {
    const size_t n = std::min(kStrip, row_len - x0);
    for (uint32_t k = 0; k < count; ++k) rows[k] = src + (taps.first[i] + k) * row_len + x0;
    add_weighted_rows(acc + x0, rows.data(), w, count, n, kernel);
  }
}

template <typename T>
inline T to_sample(float v) {
  constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
  if (!(v > 0.0f)) return 0;  // negative, zero or NaN
  if (v >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(v + 0.5f);
}

// Columns first, then rows. Each row of the float intermediate image is passed
// on to the row pass as soon as it is made, so the intermediate never exists
// whole: the result is the same, without a second image-sized allocation.
template <typename T>
void resample(const T* src, uint32_t w, uint32_t h, uint32_t channels, uint32_t new_w, uint32_t new_h, T* dst,
              std::vector<float>& scratch, imaging::Kernel kernel) {
  const size_t row_len = size_t{w} * channels;
  const size_t out_len = size_t{new_w} * channels;
  const bool columns_change = new_h != h;
  const bool rows_change = new_w != w;
  const Taps column_taps = columns_change ? make_taps(h, new_h) : Taps{};
  const Taps row_taps = rows_change ? make_taps(w, new_w) : Taps{};
  const imaging::RowTaps row_view{row_taps.first.data(), row_taps.count.data(), row_taps.offset.data(),
                                  row_taps.weights.data(), row_taps.first.size()};
  const imaging::SumRow sum_row = imaging::pick_sum_row(kernel);
  // One float row of the intermediate (with three floats of padding the row pass may read),
  // then the row pass's sums.
  scratch.resize(row_len + 3 + out_len);
  float* row = scratch.data();
  float* sums = row + row_len + 3;
  std::fill(row + row_len, row + row_len + 3, 0.0f);
  std::vector<const T*> source_rows;
  for (size_t y = 0; y < new_h; ++y) {
    if (columns_change) {
      resample_column_row(src, row_len, column_taps, y, row, source_rows, kernel);
    } else {
      std::copy(src + y * row_len, src + (y + 1) * row_len, row);
    }
    T* out = dst + y * out_len;
    if (!rows_change) {
      for (size_t k = 0; k < row_len; ++k) out[k] = to_sample<T>(row[k]);
      continue;
    }
    sum_row(row, row_view, channels, sums);
    for (size_t k = 0; k < out_len; ++k) out[k] = to_sample<T>(sums[k]);
  }
}

uint32_t scaled_side(uint32_t side, double scale) {
  const double v = std::round(static_cast<double>(side) * scale);
  if (!(v >= 1.0)) return 1;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

}  // namespace

namespace imaging {

Extent fit_extent(uint32_t w, uint32_t h, uint32_t box_w, uint32_t box_h) {
  if ((box_w == w && box_h == h) || w == 0 || h == 0) return Extent{w, h};
  const double scale = std::min(static_cast<double>(box_w) / w, static_cast<double>(box_h) / h);
  return Extent{scaled_side(w, scale), scaled_side(h, scale)};
}

Extent width_bound(uint32_t max_w) { return Extent{max_w, 4294967295u}; }

Extent square_bound(uint32_t w, uint32_t h, uint32_t max_side) {
  const uint32_t side = std::min(std::max(w, h), max_side);
  return Extent{side, side};
}

void resize_into(const DecodedImage& image, Extent size, DecodedImage& out, std::vector<float>& scratch,
                 Kernel kernel) {
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  const uint32_t channels = channel_count(image.layout);
  const size_t needed = size_t{w} * h * channels;
  reshape_image(out, size.width, size.height, image.layout);
  if (has_16bit_samples(image.layout)) {
    if (image.samples16.size() >= needed) {
      resample(image.samples16.data(), w, h, channels, size.width, size.height, out.samples16.data(), scratch,
               kernel);
    }
  } else if (image.samples8.size() >= needed) {
    resample(image.samples8.data(), w, h, channels, size.width, size.height, out.samples8.data(), scratch, kernel);
  }
}

}  // namespace imaging

DecodedImage resize_to_fit(const DecodedImage& image, uint32_t box_w, uint32_t box_h) {
  const imaging::Extent size = imaging::fit_extent(image.width, image.height, box_w, box_h);
  if (size.width == image.width && size.height == image.height) return image;
  DecodedImage out;
  std::vector<float> scratch;
  imaging::resize_into(image, size, out, scratch);
  return out;
}

DecodedImage fit_to_width(const DecodedImage& image, uint32_t max_w) {
  const imaging::Extent box = imaging::width_bound(std::min(image.width, max_w));
  return resize_to_fit(image, box.width, box.height);
}

DecodedImage fit_into_square(const DecodedImage& image, uint32_t max_side) {
  const imaging::Extent box = imaging::square_bound(image.width, image.height, max_side);
  return resize_to_fit(image, box.width, box.height);
}

}  // namespace velmora
