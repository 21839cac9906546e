// The decoders ask before taking an image's memory: what the header says the image needs is
// known before a pixel is decoded, and a refusal ends the decode with its text, nothing taken.
#include <gtest/gtest.h>

#include <vector>

#include "compress/image_internal.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::TempFolder;

struct GateCase {
  const char* name;
  Bytes bytes;
  imaging::DecodeNeed expected;  // decoder_bytes: at least this
};

TEST(DecodeGate, AskedWithTheHeadersNeedBeforeAnyPixelAndItsRefusalIsTheAnswer) {
  TempFolder folder;
  test_images::PngRecipe png;
  png.width = 30;
  png.height = 20;
  png.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  png.bit_depth = 16;
  png.rows = test_images::pattern_samples(30 * 8, 20, 1);
  const std::vector<GateCase> cases = {
      {"photo.jpg", test_images::encode_jpeg(64, 48, 3, test_images::pattern_samples(64, 48, 3)),
       {64, 48, PixelLayout::Rgb8, 0}},
      {"grey.jpg", test_images::encode_jpeg(40, 24, 1, test_images::pattern_samples(40, 24, 1)),
       {40, 24, PixelLayout::L8, 0}},
      // A progressive file is held whole as coefficients, two bytes a sample of each component.
      {"progressive.jpg", test_images::encode_jpeg(64, 48, 3, test_images::pattern_samples(64, 48, 3), 90, true),
       {64, 48, PixelLayout::Rgb8, 64 * 48 * 2}},
      {"claims-13000.jpg", test_images::with_jpeg_size(test_images::encode_jpeg(64, 48, 3, test_images::pattern_samples(64, 48, 3)), 13000, 13000),
       {13000, 13000, PixelLayout::Rgb8, 0}},
      {"deep.png", test_images::encode_png(png), {30, 20, PixelLayout::Rgba16, 0}},
  };
  for (const GateCase& c : cases) {
    const std::string path = folder.file(c.name);
    test_images::write_file(path, c.bytes);
    std::vector<imaging::DecodeNeed> asked;
    DecodedImage image;
    Status opened = imaging::open_image_into(path, image, [&](const imaging::DecodeNeed& need) -> Status {
      asked.push_back(need);
      return error("no room");
    });
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), "no room") << c.name;
    ASSERT_EQ(asked.size(), 1u) << c.name;
    EXPECT_EQ(asked[0].width, c.expected.width) << c.name;
    EXPECT_EQ(asked[0].height, c.expected.height) << c.name;
    EXPECT_EQ(asked[0].layout, c.expected.layout) << c.name;
    EXPECT_GE(asked[0].decoder_bytes, c.expected.decoder_bytes) << c.name;
    EXPECT_EQ(image.samples8.capacity() + image.samples16.capacity(), 0u) << c.name << ": memory taken before the gate";

    // Let through, the same file decodes as without a gate (or fails as it would); the
    // 13000 x 13000 claim is left out, for the half gigabyte it would take.
    if (c.expected.width > 1000) continue;
    DecodedImage through, plain;
    Status a = imaging::open_image_into(path, through, [](const imaging::DecodeNeed&) { return ok_status(); });
    Status b = imaging::open_image_into(path, plain);
    EXPECT_EQ(a.ok(), b.ok()) << c.name;
    if (a && b) {
      EXPECT_EQ(through.samples8, plain.samples8) << c.name;
      EXPECT_EQ(through.samples16, plain.samples16) << c.name;
    } else {
      EXPECT_EQ(a.ok() ? "" : a.error(), b.ok() ? "" : b.error()) << c.name;
    }
  }
}

// A header above the decoded-size limit is refused before the gate is asked.
TEST(DecodeGate, NotAskedForImagesAboveTheSizeLimit) {
  TempFolder folder;
  Bytes jpeg = test_images::encode_jpeg(16, 8, 3, test_images::pattern_samples(16, 8, 3));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFF;  // 65300-odd on each side
      break;
    }
  }
  test_images::write_file(folder.file("huge.jpg"), jpeg);
  bool asked = false;
  DecodedImage image;
  Status opened = imaging::open_image_into(folder.file("huge.jpg"), image, [&](const imaging::DecodeNeed&) {
    asked = true;
    return ok_status();
  });
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Memory limit exceeded");
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace velmora
