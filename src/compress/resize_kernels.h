#pragma once
// The resize's two inner loops, each as a plain version that defines the result and a
// vector version that gives the same floats; one function picks between them.
#include <cstddef>
#include <cstdint>

namespace velmora::imaging {

enum class Kernel { best, plain };

// Column pass: acc[k] = fma(w[count-1], rows[count-1][k], ... fma(w[0], rows[0][k], acc[k])),
// rows in order, one rounding per tap.
using AddRowsU8 = void (*)(float* acc, const uint8_t* const* rows, const float* w, uint32_t count, size_t n);
using AddRowsU16 = void (*)(float* acc, const uint16_t* const* rows, const float* w, uint32_t count, size_t n);

// The taps of the row pass: output pixel i sums `count[i]` pixels from pixel `first[i]`,
// weighted by weights[offset[i] ...].
struct RowTaps {
  const uint32_t* first;
  const uint32_t* count;
  const size_t* offset;
  const float* weights;
  size_t out_width;
};

// Row pass: out[i * channels + c] for every output pixel, tap k feeding partial sum k % 4
// (fma), the four then added as (s0 + s1) + (s2 + s3). `row` holds three floats of padding
// after its last sample.
using SumRow = void (*)(const float* row, const RowTaps& taps, uint32_t channels, float* out);

void add_rows_u8_plain(float* acc, const uint8_t* const* rows, const float* w, uint32_t count, size_t n);
void add_rows_u16_plain(float* acc, const uint16_t* const* rows, const float* w, uint32_t count, size_t n);
void sum_row_plain(const float* row, const RowTaps& taps, uint32_t channels, float* out);

void add_rows_u8_avx2(float* acc, const uint8_t* const* rows, const float* w, uint32_t count, size_t n);
void add_rows_u16_avx2(float* acc, const uint16_t* const* rows, const float* w, uint32_t count, size_t n);
void sum_row_avx2(const float* row, const RowTaps& taps, uint32_t channels, float* out);

// The one place that chooses: the vector versions when the processor has AVX2 and FMA.
AddRowsU8 pick_add_rows_u8(Kernel choice = Kernel::best);
AddRowsU16 pick_add_rows_u16(Kernel choice = Kernel::best);
SumRow pick_sum_row(Kernel choice = Kernel::best);

}  // namespace velmora::imaging
