// The resize's inner loops in AVX2 + FMA: eight samples per register in the column pass,
// one pixel's channels per register and four independent sums in the row pass.
#include <immintrin.h>

#include "compress/resize_kernels.h"

namespace velmora::imaging {
namespace {

#define VELMORA_AVX2 __attribute__((target("avx2,fma")))

VELMORA_AVX2 inline __m256 load8(const uint8_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

VELMORA_AVX2 inline __m256 load8(const uint16_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// Up to eight source rows at a time over the strip; each lane still takes its taps in order.
template <typename T, int Rows>
VELMORA_AVX2 inline void add_group(float* acc, const T* const* rows, const float* w, size_t n) {
  __m256 wv[Rows];
  const T* src[Rows];
#pragma GCC unroll 8
  for (int r = 0; r < Rows; ++r) {
    wv[r] = _mm256_set1_ps(w[r]);
    src[r] = rows[r];
  }
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    __m256 a0 = _mm256_loadu_ps(acc + k);
    __m256 a1 = _mm256_loadu_ps(acc + k + 8);
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) {
      a0 = _mm256_fmadd_ps(wv[r], load8(src[r] + k), a0);
      a1 = _mm256_fmadd_ps(wv[r], load8(src[r] + k + 8), a1);
    }
    _mm256_storeu_ps(acc + k, a0);
    _mm256_storeu_ps(acc + k + 8, a1);
  }
  for (; k + 8 <= n; k += 8) {
    __m256 a = _mm256_loadu_ps(acc + k);
#pragma GCC unroll 8
    for (int r = 0; r < Rows; ++r) a = _mm256_fmadd_ps(wv[r], load8(src[r] + k), a);
    _mm256_storeu_ps(acc + k, a);
  }
  for (; k < n; ++k) {
    __m128 a = _mm_set_ss(acc[k]);
    for (int r = 0; r < Rows; ++r) {
      a = _mm_fmadd_ss(_mm_set_ss(w[r]), _mm_set_ss(static_cast<float>(src[r][k])), a);
    }
    acc[k] = _mm_cvtss_f32(a);
  }
}

template <typename T>
VELMORA_AVX2 void add_rows(float* acc, const T* const* rows, const float* w, uint32_t count, size_t n) {
  uint32_t r = 0;
  for (; r + 8 <= count; r += 8) add_group<T, 8>(acc, rows + r, w + r, n);
  for (; r + 4 <= count; r += 4) add_group<T, 4>(acc, rows + r, w + r, n);
  for (; r < count; ++r) add_group<T, 1>(acc, rows + r, w + r, n);
}

// Four floats are read per tap whatever the channel count (the row carries padding); lanes
// past the pixel's channels belong to the next pixel and are never stored.
template <uint32_t C>
VELMORA_AVX2 void sum_row(const float* row, const RowTaps& taps, float* out) {
  for (size_t i = 0; i < taps.out_width; ++i) {
    const float* w = taps.weights + taps.offset[i];
    const float* px = row + size_t{taps.first[i]} * C;
    const uint32_t count = taps.count[i];
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4, px += 4 * C) {
      s0 = _mm_fmadd_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(px), s0);
      s1 = _mm_fmadd_ps(_mm_set1_ps(w[k + 1]), _mm_loadu_ps(px + C), s1);
      s2 = _mm_fmadd_ps(_mm_set1_ps(w[k + 2]), _mm_loadu_ps(px + 2 * C), s2);
      s3 = _mm_fmadd_ps(_mm_set1_ps(w[k + 3]), _mm_loadu_ps(px + 3 * C), s3);
    }
    if (k < count) s0 = _mm_fmadd_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(px), s0), ++k, px += C;
    if (k < count) s1 = _mm_fmadd_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(px), s1), ++k, px += C;
    if (k < count) s2 = _mm_fmadd_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(px), s2);
    alignas(16) float sum[4];
    _mm_store_ps(sum, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
    for (uint32_t c = 0; c < C; ++c) out[i * C + c] = sum[c];
  }
}

}  // namespace

VELMORA_AVX2 void add_rows_u8_avx2(float* acc, const uint8_t* const* rows, const float* w, uint32_t count,
                                   size_t n) {
  add_rows(acc, rows, w, count, n);
}

VELMORA_AVX2 void add_rows_u16_avx2(float* acc, const uint16_t* const* rows, const float* w, uint32_t count,
                                    size_t n) {
  add_rows(acc, rows, w, count, n);
}

VELMORA_AVX2 void sum_row_avx2(const float* row, const RowTaps& taps, uint32_t channels, float* out) {
  switch (channels) {
    case 1: sum_row<1>(row, taps, out); break;
    case 2: sum_row<2>(row, taps, out); break;
    case 3: sum_row<3>(row, taps, out); break;
    default: sum_row<4>(row, taps, out); break;
  }
}

namespace {

bool has_avx2_fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

AddRowsU8 pick_add_rows_u8(Kernel choice) {
  return choice == Kernel::best && has_avx2_fma() ? add_rows_u8_avx2 : add_rows_u8_plain;
}

AddRowsU16 pick_add_rows_u16(Kernel choice) {
  return choice == Kernel::best && has_avx2_fma() ? add_rows_u16_avx2 : add_rows_u16_plain;
}

SumRow pick_sum_row(Kernel choice) {
  return choice == Kernel::best && has_avx2_fma() ? sum_row_avx2 : sum_row_plain;
}

}  // namespace velmora::imaging
