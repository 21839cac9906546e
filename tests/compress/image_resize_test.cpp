// Resizing: the size rule with its exact-copy cases, and the Lanczos3 samples
// against a direct double-precision evaluation of the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"
#include "compress/photo_workspace.h"
#include "image_test_support.h"

namespace velmora {
namespace {

// Despite the name, neighbouring samples differ: the 8-bit value is i * 13 mod 256, so sample 20
// is 4. The 16-bit value is i * 7919 mod 65536. An unchanged size can therefore be checked as an
// exact copy.
DecodedImage flat_image(uint32_t w, uint32_t h, PixelLayout layout) {
  DecodedImage image;
  image.width = w;
  image.height = h;
  image.layout = layout;
  const size_t n = size_t{w} * h * channel_count(layout);
  if (has_16bit_samples(layout)) {
    image.samples16.resize(n);
    for (size_t i = 0; i < n; ++i) image.samples16[i] = static_cast<uint16_t>(i * 7919);
  } else {
    image.samples8.resize(n);
    for (size_t i = 0; i < n; ++i) image.samples8[i] = static_cast<uint8_t>(i * 13);
  }
  return image;
}

// Chooses which public sizing call fit() makes.
enum class Fit { Width, Square, Box };

struct SizeCase {
  uint32_t w, h;
  Fit fit;
  uint32_t a, b;  // the bound (and the box height for Box)
  uint32_t new_w, new_h;
};

DecodedImage fit(const DecodedImage& image, const SizeCase& c) {
  switch (c.fit) {
    case Fit::Width: return fit_to_width(image, c.a);
    case Fit::Square: return fit_into_square(image, c.a);
    case Fit::Box: return resize_to_fit(image, c.a, c.b);
  }
  // Reached only by a value outside the three enumerators, and then returns the input as it is.
  return image;
}

TEST(ResizeToFit, SizesFollowTheRoundingRule) {
  // The long side is scaled and the short side rounded half away from zero: 6000 x 4000 to width
  // 400 gives 4000 * 400 / 6000 = 266.7, so 267. Width and square bounds never enlarge (1200 x 800
  // stays), while Box does (7 x 5 into 20 x 20 gives 20 x 14). A bound of 0 still gives at least 1
  // x 1.
  const SizeCase cases[] = {
      {6000, 4000, Fit::Width, 400, 0, 400, 267},
      {6000, 4000, Fit::Width, 1400, 0, 1400, 933},
      {4000, 6000, Fit::Width, 400, 0, 400, 600},
      {4000, 6000, Fit::Width, 1400, 0, 1400, 2100},
      {4000, 6000, Fit::Square, 1600, 0, 1067, 1600},
      {6000, 4000, Fit::Square, 1600, 0, 1600, 1067},
      {1200, 800, Fit::Square, 1600, 0, 1200, 800},
      {1600, 1600, Fit::Square, 1600, 0, 1600, 1600},
      {1601, 10, Fit::Square, 1600, 0, 1600, 10},
      {4000, 1, Fit::Square, 1600, 0, 1600, 1},
      {10, 16000, Fit::Width, 400, 0, 10, 16000},
      {500, 20000, Fit::Width, 400, 0, 400, 16000},
      {500, 20000, Fit::Width, 1400, 0, 500, 20000},
      {6000, 4000, Fit::Width, 0, 0, 1, 1},
      {1, 1, Fit::Width, 0, 0, 1, 1},
      {3, 3, Fit::Box, 2, 100, 2, 2},
      {31, 77, Fit::Box, 10, 100, 10, 25},
      {7, 5, Fit::Box, 20, 20, 20, 14},
      {640, 480, Fit::Box, 640, 480, 640, 480},
      {641, 481, Fit::Box, 640, 1000, 640, 480},  // 480.25 rounds down
      {300, 201, Fit::Width, 200, 0, 200, 134},   // 134.0
      {20, 3, Fit::Width, 10, 0, 10, 2},          // 1.5 rounds away from zero
  };
  for (const SizeCase& c : cases) {
    const DecodedImage image = flat_image(c.w, c.h, PixelLayout::L8);
    const DecodedImage out = fit(image, c);
    EXPECT_EQ(out.width, c.new_w) << c.w << "x" << c.h << " bound " << c.a;
    EXPECT_EQ(out.height, c.new_h) << c.w << "x" << c.h << " bound " << c.a;
    EXPECT_EQ(out.samples8.size(), size_t{out.width} * out.height);
    EXPECT_EQ(out.layout, PixelLayout::L8);
    // When the size rule keeps the size, the samples must come back unfiltered.
    if (c.new_w == c.w && c.new_h == c.h) {
      EXPECT_EQ(out.samples8, image.samples8) << "an unchanged size is an exact copy";
    }
  }
}

TEST(ResizeToFit, UprightPortraitPhotoGivesThePortraitSizes) {
  // Orientation 6 swaps the sizes, so the 6000 x 4000 source is 4000 x 6000 and the square and
  // width bounds act on the portrait.
  const DecodedImage upright = apply_orientation(flat_image(6000, 4000, PixelLayout::L8), 6);
  EXPECT_EQ(fit_into_square(upright, 1600).width, 1067u);
  EXPECT_EQ(fit_into_square(upright, 1600).height, 1600u);
  const DecodedImage thumb = fit_to_width(upright, 400);
  EXPECT_EQ(thumb.width, 400u);
  EXPECT_EQ(thumb.height, 600u);
}

// ---- reference: the rule evaluated directly in double precision ----

double reference_kernel(double x) {
  // sinc is 1 at 0. Without this branch the formula would divide 0 by 0.
  if (x == 0.0) return 1.0;
  if (std::abs(x) >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  // sinc(x) * sinc(x / 3) written with a single pi-squared denominator.
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Normalised weights of target sample i of a pass from n to m samples.
std::vector<std::pair<size_t, double>> reference_weights(size_t n, size_t m, size_t i) {
  const double r = static_cast<double>(n) / static_cast<double>(m);
  const double f = std::max(1.0, r);
  const double c = (static_cast<double>(i) + 0.5) * r;
  const auto first = static_cast<int64_t>(std::clamp<double>(std::floor(c - 3 * f), 0, static_cast<double>(n - 1)));
  const auto end = static_cast<int64_t>(
      std::clamp<double>(std::ceil(c + 3 * f), static_cast<double>(first + 1), static_cast<double>(n)));
  std::vector<std::pair<size_t, double>> w;
  double sum = 0;
  for (int64_t j = first; j < end; ++j) {
    const double k = reference_kernel((static_cast<double>(j) + 0.5 - c) / f);
    w.emplace_back(static_cast<size_t>(j), k);
    sum += k;
  }
  // Dividing by the sum makes the weights total 1, so a flat area keeps its value even where the
  // window is clipped at an edge.
  for (auto& [j, k] : w) k /= sum;
  return w;
}

// The vertical pass runs first, into columns that are full width and new height. The horizontal
// pass then reads those columns. Rounding and clamping happen once, at the end.
std::vector<double> reference_resize(const DecodedImage& src, uint32_t nw, uint32_t nh) {
  const size_t ch = channel_count(src.layout);
  const std::vector<uint32_t> in = test_images::samples_of(src);
  std::vector<double> columns(size_t{src.width} * nh * ch, 0.0);
  for (size_t y = 0; y < nh; ++y)
    for (const auto& [j, k] : reference_weights(src.height, nh, y))
      for (size_t x = 0; x < src.width * ch; ++x) columns[y * src.width * ch + x] += k * in[j * src.width * ch + x];
  std::vector<double> out(size_t{nw} * nh * ch, 0.0);
  for (size_t y = 0; y < nh; ++y)
    for (size_t x = 0; x < nw; ++x)
      for (const auto& [j, k] : reference_weights(src.width, nw, x))
        for (size_t c = 0; c < ch; ++c) out[(y * nw + x) * ch + c] += k * columns[(y * src.width + j) * ch + c];
  // Overshoot from negative lobes is clamped to the layout's range before rounding.
  const double max = has_16bit_samples(src.layout) ? 65535.0 : 255.0;
  for (double& v : out) v = std::round(std::clamp(v, 0.0, max));
  return out;
}

struct FilterCase {
  PixelLayout layout;
  uint32_t w, h;
  uint32_t box_w, box_h;
};

TEST(ResizeToFit, SamplesMatchTheLanczos3Rule) {
  // A box height of 4294967295 leaves only the width as a bound. For 1601 x 10 the height rounds
  // to 10, and with n = m every tap but the centre lands on a kernel zero, so that pass copies.
  const FilterCase cases[] = {
      {PixelLayout::Rgb8, 97, 61, 40, 4294967295u},  // shrink both ways
      {PixelLayout::Rgba8, 50, 50, 17, 17},
      {PixelLayout::L8, 200, 3, 13, 4294967295u},  // height drops to 1
      {PixelLayout::La8, 31, 77, 10, 100},
      {PixelLayout::L8, 1601, 10, 1600, 1600},  // one pass is the identity
      {PixelLayout::Rgb8, 7, 5, 20, 20},         // enlarging keeps the kernel narrow
      {PixelLayout::Rgb8, 300, 200, 299, 1000},  // barely shrinking
      {PixelLayout::Rgb16, 40, 30, 11, 4294967295u},
      {PixelLayout::L16, 23, 19, 7, 100},
      {PixelLayout::La16, 60, 9, 25, 100},
      {PixelLayout::Rgba16, 64, 48, 24, 18},
  };
  for (const FilterCase& c : cases) {
    const DecodedImage src = test_images::pattern_image(c.w, c.h, c.layout);
    const DecodedImage out = resize_to_fit(src, c.box_w, c.box_h);
    ASSERT_EQ(out.layout, c.layout);
    const std::vector<double> expected = reference_resize(src, out.width, out.height);
    const std::vector<uint32_t> actual = test_images::samples_of(out);
    ASSERT_EQ(actual.size(), expected.size());
    // The filter may keep less precision than doubles, so one step of difference is allowed, and
    // two for 16-bit samples.
    const double tolerance = has_16bit_samples(c.layout) ? 2.0 : 1.0;
    double worst = 0;
    // The unsigned sample is converted to double before the subtraction, so it cannot wrap.
    for (size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, std::abs(actual[i] - expected[i]));
    EXPECT_LE(worst, tolerance) << c.w << "x" << c.h << " -> " << out.width << "x" << out.height << " layout "
                                << static_cast<int>(c.layout);
  }
}

// Hard edges make the filter overshoot; the results stay in the sample range
// and an opaque alpha channel stays opaque.
TEST(ResizeToFit, ClampsOvershootAndKeepsOpaqueAlpha) {
  DecodedImage src;
  src.width = 40;
  src.height = 40;
  src.layout = PixelLayout::Rgba8;
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      // 3 x 3 cells alternating between 0 and 255, with the third channel inverted and alpha fixed
      // at 255.
      const uint8_t v = ((x / 3 + y / 3) % 2) ? 255 : 0;
      src.samples8.insert(src.samples8.end(), {v, v, static_cast<uint8_t>(255 - v), 255});
    }
  const DecodedImage out = resize_to_fit(src, 17, 17);
  const std::vector<double> expected = reference_resize(src, 17, 17);
  bool saw_both_ends = false;
  for (size_t i = 0; i < out.samples8.size(); ++i) {
    EXPECT_LE(std::abs(out.samples8[i] - expected[i]), 1.0) << i;
    // Every fourth sample is alpha, and it must stay exactly 255 after filtering.
    if (i % 4 == 3) EXPECT_EQ(out.samples8[i], 255) << "alpha at " << i;
    saw_both_ends |= out.samples8[i] == 0 || out.samples8[i] == 255;
  }
  EXPECT_TRUE(saw_both_ends);
}


// Both kernel sets give the same image, and it keeps to the rule.
TEST(ResizeToFit, PlainAndVectorKernelsGiveTheSameImage) {
  const FilterCase cases[] = {
      {PixelLayout::Rgb8, 97, 61, 40, 4294967295u}, {PixelLayout::Rgba8, 50, 50, 17, 17},
      {PixelLayout::L8, 200, 3, 13, 4294967295u},   {PixelLayout::La8, 31, 77, 10, 100},
      {PixelLayout::Rgb8, 7, 5, 20, 20},            {PixelLayout::Rgb8, 300, 200, 299, 1000},
      {PixelLayout::Rgb16, 40, 30, 11, 4294967295u}, {PixelLayout::Rgba16, 64, 48, 24, 18},
  };
  for (const FilterCase& c : cases) {
    const DecodedImage src = test_images::pattern_image(c.w, c.h, c.layout);
    // The target size comes from the same rule resize_to_fit applies, so the two kernels are
    // compared at sizes the public call would use.
    const imaging::Extent size = imaging::fit_extent(c.w, c.h, c.box_w, c.box_h);
    DecodedImage plain, best;
    // One scratch buffer serves both calls, so a result must not depend on what the other call
    // left in it.
    std::vector<float> scratch;
    imaging::resize_into(src, size, plain, scratch, imaging::Kernel::plain);
    imaging::resize_into(src, size, best, scratch, imaging::Kernel::best);
    // The two kernels must agree on every sample, not just within the tolerance.
    EXPECT_EQ(test_images::samples_of(plain), test_images::samples_of(best)) << c.w << "x" << c.h;
    const std::vector<double> expected = reference_resize(src, size.width, size.height);
    const std::vector<uint32_t> actual = test_images::samples_of(plain);
    ASSERT_EQ(actual.size(), expected.size());
    const double tolerance = has_16bit_samples(c.layout) ? 2.0 : 1.0;
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_LE(std::abs(actual[i] - expected[i]), tolerance) << i;
  }
}

// The job resizes before turning; the result is the rule applied to the upright image, for
// every orientation, both bounds, and a photo already within the bound.
TEST(ResizeToFit, ResizingBeforeTheTurnKeepsTheRuleForEveryOrientation) {
  // Each case is a stored size and the bound applied after the turn.
  struct Case {
    uint32_t w, h;
    FitRule rule;
  };
  const Case cases[] = {
      {90, 60, {FitRule::Kind::width, 25}},
      {90, 60, {FitRule::Kind::square, 40}},
      {61, 97, {FitRule::Kind::width, 33}},
      {30, 20, {FitRule::Kind::width, 140}},
  };
  for (const Case& c : cases) {
    for (uint32_t orientation = 1; orientation <= 8; ++orientation) {
      PhotoWorkspace ws;
      ws.stored = test_images::pattern_image(c.w, c.h, PixelLayout::Rgb8);
      const DecodedImage upright = apply_orientation(ws.stored, orientation);
      // The size is taken from resizing the whole upright image, the slower order the result must
      // match.
      const DecodedImage whole_first = c.rule.kind == FitRule::Kind::width ? fit_to_width(upright, c.rule.limit)
                                                                            : fit_into_square(upright, c.rule.limit);
      // Gets the stored image and the orientation, and must give the same size as turning first
      // and resizing after.
      const DecodedImage& fitted = fit_upright(ws, orientation, c.rule);
      ASSERT_EQ(fitted.width, whole_first.width) << orientation;
      ASSERT_EQ(fitted.height, whole_first.height) << orientation;
      // The samples are checked against the reference filter run on the upright image, so the
      // resize-then-turn order has to give the same filtering.
      const std::vector<double> expected = reference_resize(upright, fitted.width, fitted.height);
      const std::vector<uint32_t> actual = test_images::samples_of(fitted);
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_LE(std::abs(actual[i] - expected[i]), 1.0) << c.w << "x" << c.h << " orientation " << orientation;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
