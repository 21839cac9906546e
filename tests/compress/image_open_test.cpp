// Opening photos: the extension table, the error texts, and damaged,
// truncated, mislabelled or oversized files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "compress/image_pipeline.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::TempFolder;
using test_images::with_jpeg_size;
using test_images::write_file;

Bytes small_jpeg() { return test_images::encode_jpeg(16, 8, 3, test_images::pattern_samples(16, 8, 3)); }

Bytes small_png() {
  test_images::PngRecipe recipe;
  recipe.width = 4;
  recipe.height = 3;
  recipe.rows = test_images::pattern_samples(4, 3, 3);
  return test_images::encode_png(recipe);
}

std::string open_error(const std::string& path) {
  Result<DecodedImage> image = open_image(path);
  if (image) return "(decoded " + std::to_string(image->width) + "x" + std::to_string(image->height) + ")";
  return image.error();
}

struct NamedCase {
  const char* name;
  bool jpeg_content;
  const char* expected;
};

TEST(OpenImage, ChoosesByExtensionAndNamesWhatItCannotDecode) {
  const NamedCase cases[] = {
      {"photo", true, "The image format could not be determined"},
      {".hidden", true, "The image format could not be determined"},
      {"photo.", true, "The image format could not be determined"},
      {"photo.jpe", true, "The file extension `.\"jpe\"` was not recognized as an image format"},
      {"photo.heic", true, "The file extension `.\"heic\"` was not recognized as an image format"},
      {"photo.we\"b\\p", true, "The file extension `.\"we\\\"b\\\\p\"` was not recognized as an image format"},
      {"photo.j\tp", true, "The file extension `.\"j\\tp\"` was not recognized as an image format"},
      {"photo.\xff" "g", true, "The file extension `.\"\\xFFg\"` was not recognized as an image format"},
      {"photo.webp", true, "The image format WebP is not supported"},
      {"photo.GIF", true, "The image format Gif is not supported"},
      {"a.pbm", true, "The image format Pnm is not supported"},
      {"a.pam", true, "The image format Pnm is not supported"},
      {"a.ppm", true, "The image format Pnm is not supported"},
      {"a.pgm", true, "The image format Pnm is not supported"},
      {"a.pnm", true, "The image format Pnm is not supported"},
      {"a.tif", true, "The image format Tiff is not supported"},
      {"a.TIFF", true, "The image format Tiff is not supported"},
      {"a.tga", true, "The image format Tga is not supported"},
      {"a.dds", true, "The image format Dds is not supported"},
      {"a.bmp", true, "The image format Bmp is not supported"},
      {"a.ico", true, "The image format Ico is not supported"},
      {"a.hdr", true, "The image format Hdr is not supported"},
      {"a.exr", true, "The image format OpenExr is not supported"},
      {"a.ff", true, "The image format Farbfeld is not supported"},
      {"a.avif", true, "The image format Avif is not supported"},
      {"a.qoi", true, "The image format Qoi is not supported"},
      {"PHOTO.JPG", true, "(decoded 16x8)"},
      {"photo.Jpeg", true, "(decoded 16x8)"},
      {"photo.jfif", true, "(decoded 16x8)"},
      {"two.dots.jpg", true, "(decoded 16x8)"},
      {"..jpg", true, "(decoded 16x8)"},
      {"photo.png", false, "(decoded 4x3)"},
      {"photo.APNG", false, "(decoded 4x3)"},
      // Mislabelled: the extension alone picks the decoder.
      {"png-inside.jpg", false, "Format error decoding Jpeg: Not a JPEG file: starts with 0x89 0x50"},
      {"jpeg-inside.png", true, "Format error decoding Png: Not a PNG file"},
  };
  TempFolder folder;
  const Bytes jpeg = small_jpeg();
  const Bytes png = small_png();
  for (const NamedCase& c : cases) {
    const std::string path = folder.file(c.name);
    write_file(path, c.jpeg_content ? jpeg : png);
    EXPECT_EQ(open_error(path), c.expected) << c.name;
  }
}

TEST(OpenImage, OpensBeforeLookingAtTheExtension) {
  TempFolder folder;
  EXPECT_EQ(open_error(folder.file("missing.jpg")), "No such file or directory (os error 2)");
  EXPECT_EQ(open_error(folder.file("missing")), "No such file or directory (os error 2)");
  EXPECT_EQ(open_error(folder.file("missing.webp")), "No such file or directory (os error 2)");
  // A folder opens; reading it fails.
  ASSERT_EQ(::mkdir(folder.file("album.jpg").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(folder.file("album.png").c_str(), 0755), 0);
  EXPECT_EQ(open_error(folder.file("album.jpg")), "Is a directory (os error 21)");
  EXPECT_EQ(open_error(folder.file("album.png")), "Is a directory (os error 21)");
  // The extension belongs to the last component only.
  write_file(folder.file("album.jpg/photo"), small_jpeg());
  EXPECT_EQ(open_error(folder.file("album.jpg/photo")), "The image format could not be determined");
  write_file(folder.file("album.png/photo.jpg"), small_jpeg());
  EXPECT_EQ(open_error(folder.file("album.png/photo.jpg/")), "Not a directory (os error 20)");
}

// Only missing image rows make a JPEG damaged: one that lacks nothing but its end marker
// decodes to the same pixels as the whole file.
TEST(OpenImage, AJpegMissingOnlyItsEndMarkerDecodes) {
  TempFolder folder;
  for (const bool progressive : {false, true}) {
    const Bytes jpeg = test_images::encode_jpeg(64, 48, 3, test_images::pattern_samples(64, 48, 3), 90, progressive);
    ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    write_file(folder.file("whole.jpg"), jpeg);
    Result<DecodedImage> whole = open_image(folder.file("whole.jpg"));
    ASSERT_TRUE(whole) << whole.error();
    const struct {
      size_t cut;  // bytes taken off the end
      bool decodes;
    } cases[] = {{1, true}, {2, true}, {12, false}, {jpeg.size() / 3, false}};
    for (const auto& c : cases) {
      write_file(folder.file("cut.jpg"), Bytes(jpeg.begin(), jpeg.end() - static_cast<ptrdiff_t>(c.cut)));
      Result<DecodedImage> image = open_image(folder.file("cut.jpg"));
      if (c.decodes) {
        ASSERT_TRUE(image) << c.cut << " progressive " << progressive << ": " << image.error();
        EXPECT_EQ(image->samples8, whole->samples8) << c.cut << " progressive " << progressive;
      } else {
        ASSERT_FALSE(image) << c.cut << " progressive " << progressive;
        EXPECT_EQ(image.error(), "Format error decoding Jpeg: Premature end of JPEG file") << c.cut;
      }
    }
  }
}

TEST(OpenImage, EmptyAndTruncatedFilesFailAsFormatErrors) {
  TempFolder folder;
  write_file(folder.file("empty.jpg"), {});
  write_file(folder.file("empty.png"), {});
  EXPECT_EQ(open_error(folder.file("empty.jpg")), "Format error decoding Jpeg: Empty input file");
  EXPECT_EQ(open_error(folder.file("empty.png")), "Format error decoding Png: unexpected end of file");

  const Bytes jpeg = test_images::encode_jpeg(64, 64, 3, test_images::pattern_samples(64, 64, 3));
  write_file(folder.file("half.jpg"), Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  EXPECT_EQ(open_error(folder.file("half.jpg")), "Format error decoding Jpeg: Premature end of JPEG file");

  const Bytes progressive = test_images::encode_jpeg(64, 64, 3, test_images::pattern_samples(64, 64, 3), 90, true);
  write_file(folder.file("half-progressive.jpg"), Bytes(progressive.begin(), progressive.begin() + progressive.size() / 2));
  EXPECT_EQ(open_error(folder.file("half-progressive.jpg")), "Format error decoding Jpeg: Premature end of JPEG file");

  test_images::PngRecipe recipe;
  recipe.width = 64;
  recipe.height = 64;
  recipe.rows = test_images::pattern_samples(64, 64, 3);
  const Bytes png = test_images::encode_png(recipe);
  write_file(folder.file("half.png"), Bytes(png.begin(), png.begin() + png.size() / 2));
  EXPECT_EQ(open_error(folder.file("half.png")), "Format error decoding Png: unexpected end of file");

  Bytes bad_checksum = png;
  bad_checksum[8 + 8 + 13] ^= 0x5A;  // the header chunk's checksum
  write_file(folder.file("checksum.png"), bad_checksum);
  EXPECT_EQ(open_error(folder.file("checksum.png")), "Format error decoding Png: IHDR: CRC error");
}

uint32_t crc32_of(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// IHDR width and height, with its checksum made right again.
Bytes with_png_size(Bytes png, uint32_t w, uint32_t h, uint8_t bit_depth, uint8_t colour_type) {
  uint8_t* ihdr = png.data() + 8 + 4;  // chunk type
  for (int k = 0; k < 4; ++k) {
    ihdr[4 + k] = static_cast<uint8_t>(w >> (24 - 8 * k));
    ihdr[8 + k] = static_cast<uint8_t>(h >> (24 - 8 * k));
  }
  ihdr[12] = bit_depth;
  ihdr[13] = colour_type;
  const uint32_t crc = crc32_of(ihdr, 17);
  for (int k = 0; k < 4; ++k) ihdr[17 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
  return png;
}

TEST(OpenImage, RefusesImagesWhoseDecodedSizeExceedsTheLimitBeforeDecoding) {
  TempFolder folder;
  // 13400 x 13400 x 3 bytes is just above 512 MiB.
  write_file(folder.file("huge.jpg"), with_jpeg_size(small_jpeg(), 13400, 13400));
  EXPECT_EQ(open_error(folder.file("huge.jpg")), "Memory limit exceeded");
  write_file(folder.file("widest.jpg"), with_jpeg_size(small_jpeg(), 65500, 65500));
  EXPECT_EQ(open_error(folder.file("widest.jpg")), "Memory limit exceeded");

  // The limit counts bytes per pixel of the decoded layout: 10000 x 7000 is
  // 560 MB as 16-bit RGBA but 70 MB as 8-bit grey.
  write_file(folder.file("huge.png"), with_png_size(small_png(), 10000, 7000, 16, PNG_COLOR_TYPE_RGB_ALPHA));
  EXPECT_EQ(open_error(folder.file("huge.png")), "Memory limit exceeded");
  write_file(folder.file("grey.png"), with_png_size(small_png(), 10000, 7000, 8, PNG_COLOR_TYPE_GRAY));
  EXPECT_NE(open_error(folder.file("grey.png")), "Memory limit exceeded");
  // 16384 x 32769 grey is one row over the limit; sides up to 2^31 - 1 are legal PNG.
  write_file(folder.file("tall.png"), with_png_size(small_png(), 16384, 32769, 8, PNG_COLOR_TYPE_GRAY));
  EXPECT_EQ(open_error(folder.file("tall.png")), "Memory limit exceeded");
  write_file(folder.file("wide.png"), with_png_size(small_png(), 2000000000, 1, 8, PNG_COLOR_TYPE_RGB));
  EXPECT_EQ(open_error(folder.file("wide.png")), "Memory limit exceeded");
}

// Every cut and many single-byte changes either decode or give a decoder's
// error text; none may crash or hang.
void expect_only_clean_outcomes(const Bytes& original, const std::string& path, const std::string& prefix) {
  std::mt19937 random(1234);
  std::vector<Bytes> variants;
  for (size_t cut = 0; cut < original.size(); cut += std::max<size_t>(1, original.size() / 97)) {
    variants.emplace_back(original.begin(), original.begin() + static_cast<ptrdiff_t>(cut));
  }
  for (int n = 0; n < 300; ++n) {
    Bytes changed = original;
    for (int k = 0; k < 1 + n % 4; ++k) changed[random() % changed.size()] = static_cast<uint8_t>(random());
    variants.push_back(std::move(changed));
  }
  for (const Bytes& variant : variants) {
    write_file(path, variant);
    Result<DecodedImage> image = open_image(path);
    if (image) {
      EXPECT_EQ(image->samples8.size() + image->samples16.size(),
                size_t{image->width} * image->height * channel_count(image->layout));
    } else {
      const std::string& text = image.error();
      EXPECT_TRUE(text.rfind(prefix, 0) == 0 || text == "Memory limit exceeded") << text;
    }
  }
}

TEST(OpenImage, DamagedFilesNeverCrash) {
  TempFolder folder;
  expect_only_clean_outcomes(test_images::encode_jpeg(40, 24, 3, test_images::pattern_samples(40, 24, 3)),
                             folder.file("damaged.jpg"), "Format error decoding Jpeg");
  expect_only_clean_outcomes(test_images::encode_jpeg(40, 24, 3, test_images::pattern_samples(40, 24, 3), 80, true),
                             folder.file("damaged-progressive.jpg"), "Format error decoding Jpeg");
  test_images::PngRecipe recipe;
  recipe.width = 20;
  recipe.height = 12;
  recipe.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  recipe.bit_depth = 16;
  recipe.interlaced = true;
  recipe.rows = test_images::pattern_samples(20 * 8, 12, 1);
  expect_only_clean_outcomes(test_images::encode_png(recipe), folder.file("damaged.png"), "Format error decoding Png");
}

TEST(LoadUprightImage, PrefixesErrorsWithThePath) {
  TempFolder folder;
  const std::string webp = folder.file("cover.webp");
  write_file(webp, small_jpeg());
  Result<DecodedImage> result = load_upright_image(webp);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), webp + ": The image format WebP is not supported");

  const std::string missing = folder.file("gone.jpg");
  result = load_upright_image(missing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), missing + ": No such file or directory (os error 2)");

  // A name that is not UTF-8 is shown with U+FFFD in its place.
  const std::string odd = folder.file("caf\xe9.jpe");
  write_file(odd, small_jpeg());
  result = load_upright_image(odd);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), folder.file("caf\xEF\xBF\xBD.jpe") +
                                ": The file extension `.\"jpe\"` was not recognized as an image format");
}

}  // namespace
}  // namespace velmora
