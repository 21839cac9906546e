// The resize's vector kernels against the plain ones that define the result: the same
// floats bit for bit, and both within rounding of a double-precision sum.
#include "compress/resize_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace velmora::imaging {
namespace {

bool has_vector_kernels() { return pick_sum_row() != sum_row_plain; }

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T>
void check_add_rows(void (*plain)(float*, const T* const*, const float*, uint32_t, size_t),
                    void (*vector)(float*, const T* const*, const float*, uint32_t, size_t), uint32_t max_sample) {
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> sample(0, max_sample);
  std::uniform_real_distribution<float> weight(-0.3f, 1.1f);
  for (uint32_t count = 1; count <= 9; ++count) {
    for (size_t n = 0; n <= 40; ++n) {
      std::vector<std::vector<T>> rows(count, std::vector<T>(n));
      std::vector<const T*> pointers;
      for (auto& row : rows) {
        for (T& v : row) v = static_cast<T>(sample(random));
        pointers.push_back(row.data());
      }
      std::vector<float> w(count);
      for (float& v : w) v = weight(random);
      std::vector<float> start(n);
      for (float& v : start) v = weight(random) * 100.0f;
      std::vector<float> a = start, b = start;
      plain(a.data(), pointers.data(), w.data(), count, n);
      vector(b.data(), pointers.data(), w.data(), count, n);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_TRUE(same_bits(a[k], b[k])) << "count " << count << " n " << n << " k " << k;
        double exact = start[k];
        double magnitude = std::abs(start[k]);
        for (uint32_t r = 0; r < count; ++r) {
          exact += double{w[r]} * rows[r][k];
          magnitude += std::abs(double{w[r]} * rows[r][k]);
        }
        EXPECT_NEAR(a[k], exact, 1e-6 * magnitude + 1e-6) << "count " << count << " n " << n << " k " << k;
      }
    }
  }
}

TEST(ResizeKernels, ColumnPassVectorMatchesPlain) {
  if (!has_vector_kernels()) GTEST_SKIP() << "no AVX2 and FMA here";
  check_add_rows<uint8_t>(add_rows_u8_plain, add_rows_u8_avx2, 255);
  check_add_rows<uint16_t>(add_rows_u16_plain, add_rows_u16_avx2, 65535);
}

TEST(ResizeKernels, RowPassVectorMatchesPlain) {
  if (!has_vector_kernels()) GTEST_SKIP() << "no AVX2 and FMA here";
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sample(0.0f, 255.0f);
  std::uniform_real_distribution<float> weight(-0.2f, 0.9f);
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    for (uint32_t count = 1; count <= 9; ++count) {
      for (uint32_t width = 1; width <= 40; ++width) {
        // Output pixel i reads `count` pixels from pixel i % (width - count + 1) when they fit.
        if (count > width) continue;
        const size_t out_width = width;
        std::vector<uint32_t> first(out_width), counts(out_width, count);
        std::vector<size_t> offset(out_width);
        std::vector<float> weights;
        for (size_t i = 0; i < out_width; ++i) {
          first[i] = static_cast<uint32_t>(i % (width - count + 1));
          offset[i] = weights.size();
          for (uint32_t k = 0; k < count; ++k) weights.push_back(weight(random));
        }
        std::vector<float> row(size_t{width} * channels + 3);
        for (float& v : row) v = sample(random);
        const RowTaps taps{first.data(), counts.data(), offset.data(), weights.data(), out_width};
        std::vector<float> a(out_width * channels), b(out_width * channels);
        sum_row_plain(row.data(), taps, channels, a.data());
        sum_row_avx2(row.data(), taps, channels, b.data());
        for (size_t i = 0; i < out_width; ++i) {
          for (uint32_t c = 0; c < channels; ++c) {
            const size_t at = i * channels + c;
            ASSERT_TRUE(same_bits(a[at], b[at])) << "channels " << channels << " count " << count << " at " << at;
            double exact = 0, magnitude = 0;
            for (uint32_t k = 0; k < count; ++k) {
              const double term = double{weights[offset[i] + k]} * row[(first[i] + k) * channels + c];
              exact += term;
              magnitude += std::abs(term);
            }
            EXPECT_NEAR(a[at], exact, 1e-6 * magnitude + 1e-6);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::imaging
