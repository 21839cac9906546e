// Decoding: which layout each kind of JPEG and PNG file gives, and its samples.
#include <gtest/gtest.h>

#include <cmath>

#include "compress/image_pipeline.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::PngRecipe;
using test_images::TempFolder;

Bytes be16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

png_color rgb(uint8_t r, uint8_t g, uint8_t b) { return png_color{r, g, b}; }

png_color_16 grey_key(uint16_t v) {
  png_color_16 key{};
  key.gray = v;
  return key;
}

png_color_16 rgb_key(uint16_t r, uint16_t g, uint16_t b) {
  png_color_16 key{};
  key.red = r;
  key.green = g;
  key.blue = b;
  return key;
}

struct PngCase {
  const char* name;
  PngRecipe recipe;
  PixelLayout layout;
  std::vector<uint32_t> samples;
};

PngRecipe recipe_of(int colour_type, int depth, Bytes rows) {
  PngRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.color_type = colour_type;
  recipe.bit_depth = depth;
  recipe.rows = std::move(rows);
  return recipe;
}

template <typename F>
PngRecipe with(PngRecipe recipe, F change) {
  change(recipe);
  return recipe;
}

std::vector<PngCase> png_cases() {
  const std::vector<png_color> palette = {rgb(250, 0, 0), rgb(0, 200, 10), rgb(1, 2, 3)};
  return {
      {"grey 8", recipe_of(PNG_COLOR_TYPE_GRAY, 8, {0, 100, 255, 7, 8, 9}), PixelLayout::L8, {0, 100, 255, 7, 8, 9}},
      {"grey 16", recipe_of(PNG_COLOR_TYPE_GRAY, 16, be16s({0, 256, 65535, 1, 2, 40000})), PixelLayout::L16,
       {0, 256, 65535, 1, 2, 40000}},
      {"grey 1 widened", recipe_of(PNG_COLOR_TYPE_GRAY, 1, {0xA0, 0x60}), PixelLayout::L8, {255, 0, 255, 0, 255, 255}},
      {"grey 2 widened", recipe_of(PNG_COLOR_TYPE_GRAY, 2, {0x18, 0xE4}), PixelLayout::L8, {0, 85, 170, 255, 170, 85}},
      {"grey 4 widened", recipe_of(PNG_COLOR_TYPE_GRAY, 4, {0x05, 0xF0, 0x12, 0x30}), PixelLayout::L8,
       {0, 85, 255, 17, 34, 51}},
      {"grey alpha 8", recipe_of(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
       PixelLayout::La8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"grey alpha 16",
       recipe_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16, be16s({1, 65535, 300, 0, 5, 6, 7, 8, 9, 10, 11, 50000})),
       PixelLayout::La16, {1, 65535, 300, 0, 5, 6, 7, 8, 9, 10, 11, 50000}},
      {"rgb 8", recipe_of(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
       PixelLayout::Rgb8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {"rgb 16",
       recipe_of(PNG_COLOR_TYPE_RGB, 16,
               be16s({1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 2000, 3000, 65535, 0, 65534, 16, 17, 18})),
       PixelLayout::Rgb16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1000, 2000, 3000, 65535, 0, 65534, 16, 17, 18}},
      {"rgba 8",
       recipe_of(PNG_COLOR_TYPE_RGB_ALPHA, 8,
               {1, 2, 3, 0, 5, 6, 7, 255, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}),
       PixelLayout::Rgba8, {1, 2, 3, 0, 5, 6, 7, 255, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"rgba 16",
       recipe_of(PNG_COLOR_TYPE_RGB_ALPHA, 16,
               be16s({1, 2, 3, 0, 5, 6, 7, 65535, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})),
       PixelLayout::Rgba16,
       {1, 2, 3, 0, 5, 6, 7, 65535, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"palette 8", with(recipe_of(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}), [&](PngRecipe& s) { s.palette = palette; }),
       PixelLayout::Rgb8, {250, 0, 0, 0, 200, 10, 1, 2, 3, 1, 2, 3, 0, 200, 10, 250, 0, 0}},
      {"palette 1",
       with(recipe_of(PNG_COLOR_TYPE_PALETTE, 1, {0xA0, 0x40}), [&](PngRecipe& s) { s.palette = {palette[0], palette[1]}; }),
       PixelLayout::Rgb8, {0, 200, 10, 250, 0, 0, 0, 200, 10, 250, 0, 0, 0, 200, 10, 250, 0, 0}},
      // Palette entries beyond the transparency list are opaque.
      {"palette 4 with transparency",
       with(recipe_of(PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20, 0x21, 0x00}),
            [&](PngRecipe& s) {
              s.palette = palette;
              s.trns_alpha = {0, 128};
            }),
       PixelLayout::Rgba8,
       {250, 0, 0, 0, 0, 200, 10, 128, 1, 2, 3, 255, 1, 2, 3, 255, 0, 200, 10, 128, 250, 0, 0, 0}},
      // A transparency key becomes an alpha channel; the colour stays as stored.
      {"grey 8 with key", with(recipe_of(PNG_COLOR_TYPE_GRAY, 8, {100, 101, 100, 0, 255, 100}),
                               [](PngRecipe& s) { s.trns_colour = grey_key(100); }),
       PixelLayout::La8, {100, 0, 101, 255, 100, 0, 0, 255, 255, 255, 100, 0}},
      {"grey 2 with key", with(recipe_of(PNG_COLOR_TYPE_GRAY, 2, {0x18, 0xE4}), [](PngRecipe& s) { s.trns_colour = grey_key(2); }),
       PixelLayout::La8, {0, 255, 85, 255, 170, 0, 255, 255, 170, 0, 85, 255}},
      {"grey 16 with key", with(recipe_of(PNG_COLOR_TYPE_GRAY, 16, be16s({256, 257, 256, 0, 65535, 1})),
                                [](PngRecipe& s) { s.trns_colour = grey_key(256); }),
       PixelLayout::La16, {256, 0, 257, 65535, 256, 0, 0, 65535, 65535, 65535, 1, 65535}},
      {"rgb 8 with key",
       with(recipe_of(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 10, 20, 31, 0, 0, 0, 10, 20, 30, 1, 1, 1, 2, 2, 2}),
            [](PngRecipe& s) { s.trns_colour = rgb_key(10, 20, 30); }),
       PixelLayout::Rgba8,
       {10, 20, 30, 0, 10, 20, 31, 255, 0, 0, 0, 255, 10, 20, 30, 0, 1, 1, 1, 255, 2, 2, 2, 255}},
      {"rgb 16 with key",
       with(recipe_of(PNG_COLOR_TYPE_RGB, 16, be16s({10, 20, 30, 10, 20, 31, 0, 0, 0, 10, 20, 30, 1, 1, 1, 2, 2, 2})),
            [](PngRecipe& s) { s.trns_colour = rgb_key(10, 20, 30); }),
       PixelLayout::Rgba16,
       {10, 20, 30, 0, 10, 20, 31, 65535, 0, 0, 0, 65535, 10, 20, 30, 0, 1, 1, 1, 65535, 2, 2, 2, 65535}},
  };
}

TEST(DecodePng, GivesTheLayoutAndSamplesOfEveryKind) {
  TempFolder folder;
  for (const PngCase& c : png_cases()) {
    for (bool interlaced : {false, true}) {
      PngRecipe recipe = c.recipe;
      recipe.interlaced = interlaced;
      const std::string path = folder.file("case.png");
      test_images::write_file(path, test_images::encode_png(recipe));
      Result<DecodedImage> image = open_image(path);
      ASSERT_TRUE(image) << c.name << ": " << image.error();
      EXPECT_EQ(image->width, 3u) << c.name;
      EXPECT_EQ(image->height, 2u) << c.name;
      EXPECT_EQ(image->layout, c.layout) << c.name;
      EXPECT_EQ(test_images::samples_of(*image), c.samples) << c.name << (interlaced ? " (interlaced)" : "");
      EXPECT_TRUE(has_16bit_samples(c.layout) ? image->samples8.empty() : image->samples16.empty()) << c.name;
    }
  }
}

double mean_difference(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

TEST(DecodeJpeg, ColourAndGreyFilesGiveRgbAndGrey) {
  TempFolder folder;
  struct Case {
    int components;
    bool progressive;
    PixelLayout layout;
  };
  for (const Case c : {Case{3, false, PixelLayout::Rgb8}, Case{3, true, PixelLayout::Rgb8},
                       Case{1, false, PixelLayout::L8}, Case{1, true, PixelLayout::L8}}) {
    const Bytes samples = test_images::pattern_samples(41, 23, c.components);
    const std::string path = folder.file("photo.jpg");
    test_images::write_file(path, test_images::encode_jpeg(41, 23, c.components, samples, 100, c.progressive));
    Result<DecodedImage> image = open_image(path);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 41u);
    EXPECT_EQ(image->height, 23u);
    EXPECT_EQ(image->layout, c.layout);
    ASSERT_EQ(image->samples8.size(), samples.size());
    EXPECT_TRUE(image->samples16.empty());
    EXPECT_LT(mean_difference(image->samples8, samples), 4.0) << "components " << c.components;
  }
}

TEST(DecodeJpeg, DataAfterTheEndMarkerIsIgnored) {
  TempFolder folder;
  const Bytes samples = test_images::pattern_samples(16, 16, 3);
  Bytes jpeg = test_images::encode_jpeg(16, 16, 3, samples);
  const std::string clean = folder.file("clean.jpg");
  test_images::write_file(clean, jpeg);
  jpeg.insert(jpeg.end(), {0x00, 0x12, 0xFF, 0xFF, 'j', 'u', 'n', 'k'});
  const std::string trailing = folder.file("trailing.jpg");
  test_images::write_file(trailing, jpeg);
  Result<DecodedImage> a = open_image(clean);
  Result<DecodedImage> b = open_image(trailing);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->samples8, b->samples8);
}

// Four-component files come out as RGB; Adobe's files store the inks inverted.
TEST(DecodeJpeg, CmykFilesBecomeRgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  ASSERT_TRUE(info.write_Adobe_marker);
  jpeg_start_compress(&info, TRUE);
  // Inverted inks: 255 means none. No cyan, full magenta, half yellow, no black.
  Bytes row;
  for (int x = 0; x < 16; ++x) row.insert(row.end(), {255, 0, 128, 255});
  while (info.next_scanline < 16) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  TempFolder folder;
  test_images::write_file(folder.file("cmyk.jpg"), Bytes(out, out + size));
  std::free(out);

  Result<DecodedImage> image = open_image(folder.file("cmyk.jpg"));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->layout, PixelLayout::Rgb8);
  ASSERT_EQ(image->samples8.size(), 16u * 16 * 3);
  EXPECT_NEAR(image->samples8[0], 255, 3);
  EXPECT_NEAR(image->samples8[1], 0, 3);
  EXPECT_NEAR(image->samples8[2], 128, 3);
}

}  // namespace
}  // namespace velmora
