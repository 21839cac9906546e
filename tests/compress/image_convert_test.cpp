// The encoder's packed 8-bit RGB from every layout.
#include <gtest/gtest.h>

#include "compress/image_pipeline.h"

namespace velmora {
namespace {

DecodedImage one_pixel8(PixelLayout layout, std::vector<uint8_t> samples) {
  DecodedImage image;
  image.width = 1;
  image.height = 1;
  image.layout = layout;
  image.samples8 = std::move(samples);
  return image;
}

DecodedImage one_pixel16(PixelLayout layout, std::vector<uint16_t> samples) {
  DecodedImage image;
  image.width = 1;
  image.height = 1;
  image.layout = layout;
  image.samples16 = std::move(samples);
  return image;
}

struct ConvertCase {
  const char* name;
  DecodedImage image;
  std::vector<uint8_t> rgb;
};

TEST(ConvertToRgb8, DropsAlphaRepeatsGreyAndRoundsWideSamples) {
  const ConvertCase cases[] = {
      {"rgb 8", one_pixel8(PixelLayout::Rgb8, {1, 2, 3}), {1, 2, 3}},
      {"rgba 8, alpha not blended", one_pixel8(PixelLayout::Rgba8, {200, 30, 40, 0}), {200, 30, 40}},
      {"grey 8", one_pixel8(PixelLayout::L8, {77}), {77, 77, 77}},
      {"grey alpha 8", one_pixel8(PixelLayout::La8, {77, 12}), {77, 77, 77}},
      {"rgb 16", one_pixel16(PixelLayout::Rgb16, {65535, 32768, 128}), {255, 128, 0}},
      {"rgb 16 just over a half", one_pixel16(PixelLayout::Rgb16, {129, 32767, 386}), {1, 127, 2}},
      {"rgba 16", one_pixel16(PixelLayout::Rgba16, {65535, 0, 32896, 0}), {255, 0, 128}},
      {"grey 16", one_pixel16(PixelLayout::L16, {32768}), {128, 128, 128}},
      {"grey alpha 16", one_pixel16(PixelLayout::La16, {129, 65535}), {1, 1, 1}},
  };
  for (const ConvertCase& c : cases) EXPECT_EQ(convert_to_rgb8(c.image), c.rgb) << c.name;
}

TEST(ConvertToRgb8, KeepsRowsInOrder) {
  DecodedImage image;
  image.width = 2;
  image.height = 2;
  image.layout = PixelLayout::La8;
  image.samples8 = {10, 0, 20, 0, 30, 0, 40, 0};
  EXPECT_EQ(convert_to_rgb8(image), (std::vector<uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));
}

}  // namespace
}  // namespace velmora
