// The resize's inner loops written plainly; the vector versions must match them exactly.
#include <cmath>

#include "compress/resize_kernels.h"

namespace velmora::imaging {
namespace {

template <typename T>
void add_rows(float* acc, const T* const* rows, const float* w, uint32_t count, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    float a = acc[k];
    for (uint32_t r = 0; r < count; ++r) a = std::fma(w[r], static_cast<float>(rows[r][k]), a);
    acc[k] = a;
  }
}

}  // namespace

void add_rows_u8_plain(float* acc, const uint8_t* const* rows, const float* w, uint32_t count, size_t n) {
  add_rows(acc, rows, w, count, n);
}

void add_rows_u16_plain(float* acc, const uint16_t* const* rows, const float* w, uint32_t count, size_t n) {
  add_rows(acc, rows, w, count, n);
}

void sum_row_plain(const float* row, const RowTaps& taps, uint32_t channels, float* out) {
  for (size_t i = 0; i < taps.out_width; ++i) {
    const float* w = taps.weights + taps.offset[i];
    const float* px = row + size_t{taps.first[i]} * channels;
    for (uint32_t c = 0; c < channels; ++c) {
      float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (uint32_t k = 0; k < taps.count[i]; ++k) s[k % 4] = std::fma(w[k], px[size_t{k} * channels + c], s[k % 4]);
      out[i * channels + c] = (s[0] + s[1]) + (s[2] + s[3]);
    }
  }
}

}  // namespace velmora::imaging
