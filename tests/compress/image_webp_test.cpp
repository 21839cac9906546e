// Writing WebP files: the container, the pixels, the folders, and every error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webp/decode.h>

#include <cmath>
#include <limits>

#include "compress/image_pipeline.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::TempFolder;

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// A simple-format file: RIFF, WEBP, and one lossy "VP8 " chunk that fills the
// rest of the file. Gives the frame's width and height.
std::pair<uint32_t, uint32_t> expect_single_lossy_chunk(const std::string& path) {
  const Bytes file = test_images::read_file(path);
  EXPECT_GE(file.size(), 30u) << path;
  if (file.size() < 30) return {0, 0};
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(le32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "WEBP");
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8 ");
  const uint32_t chunk = le32(file, 16);
  EXPECT_EQ(chunk + (chunk & 1), file.size() - 20) << "one chunk and nothing after it";
  EXPECT_EQ(file[23], 0x9D);
  EXPECT_EQ(file[24], 0x01);
  EXPECT_EQ(file[25], 0x2A);
  return {(file[26] | (file[27] << 8)) & 0x3FFF, (file[28] | (file[29] << 8)) & 0x3FFF};
}

Bytes decode_rgb(const std::string& path, int& w, int& h) {
  const Bytes file = test_images::read_file(path);
  uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &w, &h);
  if (rgb == nullptr) return {};
  Bytes out(rgb, rgb + size_t(w) * h * 3);
  WebPFree(rgb);
  return out;
}

double mean_difference(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// Gradients: what lossy coding with halved colour resolution keeps well.
DecodedImage smooth_image(uint32_t w, uint32_t h, PixelLayout layout) {
  DecodedImage image;
  image.width = w;
  image.height = h;
  image.layout = layout;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < channel_count(layout); ++c) {
        const uint32_t v = std::min<uint32_t>(255, 20 + x * 4 + y * 3 + c * 30);
        if (has_16bit_samples(layout)) {
          image.samples16.push_back(static_cast<uint16_t>(v * 257));
        } else {
          image.samples8.push_back(static_cast<uint8_t>(v));
        }
      }
  return image;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

TEST(SaveWebp, WritesOneLossyFrameOfEveryLayout) {
  TempFolder folder;
  const PixelLayout layouts[] = {PixelLayout::L8,  PixelLayout::La8,  PixelLayout::Rgb8,  PixelLayout::Rgba8,
                                 PixelLayout::L16, PixelLayout::La16, PixelLayout::Rgb16, PixelLayout::Rgba16};
  for (PixelLayout layout : layouts) {
    const DecodedImage image = smooth_image(37, 23, layout);
    const std::string path = folder.file("out.webp");
    const Status saved = save_webp(image, 90, path);
    ASSERT_TRUE(saved) << saved.error();
    const auto [w, h] = expect_single_lossy_chunk(path);
    EXPECT_EQ(w, 37u);
    EXPECT_EQ(h, 23u);
    int dw = 0, dh = 0;
    const Bytes decoded = decode_rgb(path, dw, dh);
    ASSERT_EQ(decoded.size(), 37u * 23 * 3);
    EXPECT_LT(mean_difference(decoded, convert_to_rgb8(image)), 2.0) << static_cast<int>(layout);
  }
}

TEST(SaveWebp, TransparentPixelsKeepTheirStoredColour) {
  TempFolder folder;
  DecodedImage image;
  image.width = 32;
  image.height = 32;
  image.layout = PixelLayout::Rgba8;
  for (int i = 0; i < 32 * 32; ++i) image.samples8.insert(image.samples8.end(), {200, 40, 90, 0});
  const std::string path = folder.file("clear.webp");
  ASSERT_TRUE(save_webp(image, 100, path));
  expect_single_lossy_chunk(path);
  int w = 0, h = 0;
  const Bytes decoded = decode_rgb(path, w, h);
  ASSERT_EQ(decoded.size(), 32u * 32 * 3);
  EXPECT_NEAR(decoded[0], 200, 4);
  EXPECT_NEAR(decoded[1], 40, 4);
  EXPECT_NEAR(decoded[2], 90, 4);
}

TEST(SaveWebp, QualityChangesTheCodingAndItsBoundsAreInclusive) {
  TempFolder folder;
  const DecodedImage image = test_images::pattern_image(64, 64, PixelLayout::Rgb8);
  ASSERT_TRUE(save_webp(image, 0, folder.file("q0.webp")));
  ASSERT_TRUE(save_webp(image, 100, folder.file("q100.webp")));
  expect_single_lossy_chunk(folder.file("q0.webp"));
  expect_single_lossy_chunk(folder.file("q100.webp"));
  EXPECT_LT(test_images::read_file(folder.file("q0.webp")).size(),
            test_images::read_file(folder.file("q100.webp")).size());
}

TEST(SaveWebp, RefusedQualityCreatesTheFolderButNoFile) {
  for (float quality : {-1.0f, 100.5f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    TempFolder folder;
    const std::string path = folder.file("made/for/it/out.webp");
    const Status saved = save_webp(test_images::pattern_image(8, 8, PixelLayout::Rgb8), quality, path);
    ASSERT_FALSE(saved) << quality;
    EXPECT_EQ(saved.error(), "VP8_ENC_ERROR_INVALID_CONFIGURATION");
    EXPECT_TRUE(exists(folder.file("made/for/it")));
    EXPECT_FALSE(exists(path));
  }
}

TEST(SaveWebp, SidesOver16383PixelsAreRefusedByTheEncoder) {
  TempFolder folder;
  const DecodedImage tall = test_images::pattern_image(500, 20000, PixelLayout::L8);
  const DecodedImage view = fit_to_width(tall, 1400);
  ASSERT_EQ(view.height, 20000u);
  Status saved = save_webp(view, 83, folder.file("view.webp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "VP8_ENC_ERROR_BAD_DIMENSION");
  EXPECT_FALSE(exists(folder.file("view.webp")));

  const DecodedImage thumb = fit_to_width(tall, 400);
  ASSERT_TRUE(save_webp(thumb, 74, folder.file("thumb.webp")));
  EXPECT_EQ(expect_single_lossy_chunk(folder.file("thumb.webp")), std::pair(400u, 16000u));

  ASSERT_TRUE(save_webp(test_images::pattern_image(10, 16000, PixelLayout::Rgb8), 74, folder.file("narrow.webp")));
  EXPECT_EQ(expect_single_lossy_chunk(folder.file("narrow.webp")), std::pair(10u, 16000u));

  ASSERT_TRUE(save_webp(test_images::pattern_image(16383, 1, PixelLayout::L8), 50, folder.file("edge.webp")));
  EXPECT_EQ(expect_single_lossy_chunk(folder.file("edge.webp")), std::pair(16383u, 1u));
  saved = save_webp(test_images::pattern_image(16384, 1, PixelLayout::L8), 50, folder.file("over.webp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "VP8_ENC_ERROR_BAD_DIMENSION");
}

TEST(SaveWebp, FolderAndFileErrorsAreTheSystemsText) {
  TempFolder folder;
  const DecodedImage image = test_images::pattern_image(8, 8, PixelLayout::Rgb8);
  test_images::write_file(folder.file("plain-file"), {1, 2, 3});

  Status saved = save_webp(image, 80, folder.file("plain-file/out.webp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "File exists (os error 17)");
  saved = save_webp(image, 80, folder.file("plain-file/deeper/out.webp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Not a directory (os error 20)");

  ASSERT_EQ(::mkdir(folder.file("taken.webp").c_str(), 0755), 0);
  saved = save_webp(image, 80, folder.file("taken.webp"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
}

TEST(SaveWebp, CreatesMissingFoldersAndReplacesAnOlderFile) {
  TempFolder folder;
  const std::string path = folder.file("__brindle_temp/Ceremony/Day 1/IMG_0012_thumb.webp");
  test_images::write_file(folder.file("old.webp"), Bytes(100000, 0xAB));
  ASSERT_TRUE(save_webp(test_images::pattern_image(40, 30, PixelLayout::Rgb8), 74, path));
  expect_single_lossy_chunk(path);
  // An existing folder is fine, and an older, longer file is truncated.
  ASSERT_TRUE(save_webp(test_images::pattern_image(40, 30, PixelLayout::Rgb8), 74, folder.file("old.webp")));
  expect_single_lossy_chunk(folder.file("old.webp"));
}

}  // namespace
}  // namespace velmora
