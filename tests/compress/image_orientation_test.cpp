// EXIF orientation: finding and reading the field in every container, and
// turning images upright pixel by pixel.
#include <gtest/gtest.h>

#include "compress/image_pipeline.h"
#include "image_test_support.h"

namespace velmora {
namespace {

using test_images::Bytes;
using test_images::TempFolder;
using test_images::TiffField;

// ---- reference turns, straight from the pixel maps ----

// A pixel map: source (x, y) of a W x H image goes to the returned position.
struct Map {
  // True for the quarter turns, whose output is H x W instead of W x H, so apply_map must exchange
  // the two sizes before it places any pixel.
  bool swaps;
  // Gets the source position and the source width and height, and returns the target position in
  // the turned image. For kRotCw on a 5 x 3 image, (0, 0) goes to (2, 0), the top-right of the
  // 3-wide result.
  std::pair<uint32_t, uint32_t> (*to)(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
};

const Map kFlipH{false, [](uint32_t x, uint32_t y, uint32_t w, uint32_t) { return std::pair{w - 1 - x, y}; }};
const Map kFlipV{false, [](uint32_t x, uint32_t y, uint32_t, uint32_t h) { return std::pair{x, h - 1 - y}; }};
const Map kRot180{false, [](uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return std::pair{w - 1 - x, h - 1 - y}; }};
// The clockwise quarter turn sends the top-left pixel to the top-right: (x, y) -> (H-1-y, x).
const Map kRotCw{true, [](uint32_t x, uint32_t y, uint32_t, uint32_t h) { return std::pair{h - 1 - y, x}; }};
// The counter-clockwise quarter turn sends the top-left pixel to the bottom-left: (x, y) -> (y,
// W-1-x).
const Map kRotCcw{true, [](uint32_t x, uint32_t y, uint32_t w, uint32_t) { return std::pair{y, w - 1 - x}; }};

// Starts from a copy of the source so that the layout and the length of both sample vectors carry
// over. Then it writes every channel of every source pixel to the place the map gives. Only the
// vector that matches the layout is touched.
DecodedImage apply_map(const DecodedImage& src, const Map& map) {
  DecodedImage out = src;
  // This must run before the loop, because the target index below uses the output width as its row
  // stride.
  if (map.swaps) std::swap(out.width, out.height);
  const uint32_t c = channel_count(src.layout);
  for (uint32_t y = 0; y < src.height; ++y) {
    for (uint32_t x = 0; x < src.width; ++x) {
      const auto [tx, ty] = map.to(x, y, src.width, src.height);
      for (uint32_t k = 0; k < c; ++k) {
        const size_t from = (size_t{y} * src.width + x) * c + k;
        // Source indices use the source width and target indices use the output width. After a
        // quarter turn of a 5 x 3 image, target row ty is 3 pixels long.
        const size_t to = (size_t{ty} * out.width + tx) * c + k;
        if (has_16bit_samples(src.layout)) {
          out.samples16[to] = src.samples16[from];
        } else {
          out.samples8[to] = src.samples8[from];
        }
      }
    }
  }
  return out;
}

// Builds each EXIF value from the plain maps. Value 5 is a clockwise turn and then a mirror, which
// gives (x, y) -> (y, x). Value 7 is a counter-clockwise turn and then a mirror, which gives (x,
// y) -> (H-1-y, W-1-x). Values 0, 1, 9 and anything above return the image unchanged.
DecodedImage reference_upright(const DecodedImage& image, uint32_t orientation) {
  switch (orientation) {
    case 2: return apply_map(image, kFlipH);
    case 3: return apply_map(image, kRot180);
    case 4: return apply_map(image, kFlipV);
    case 5: return apply_map(apply_map(image, kRotCw), kFlipH);
    case 6: return apply_map(image, kRotCw);
    case 7: return apply_map(apply_map(image, kRotCcw), kFlipH);
    case 8: return apply_map(image, kRotCcw);
    default: return image;
  }
}

// Every sample different, so a misplaced pixel or channel shows.
DecodedImage numbered_image(uint32_t w, uint32_t h, PixelLayout layout) {
  DecodedImage image;
  image.width = w;
  image.height = h;
  image.layout = layout;
  // Sample count is width x height x channels, widened to size_t before the multiply.
  const size_t n = size_t{w} * h * channel_count(layout);
  for (size_t i = 0; i < n; ++i) {
    if (has_16bit_samples(layout)) {
      // The cast keeps the value modulo 65536. Sample 3 becomes 1000 + 771 = 1771.
      image.samples16.push_back(static_cast<uint16_t>(1000 + i * 257));
    } else {
      // The cast keeps the index modulo 256, so in images with more than 256 samples the values
      // repeat.
      image.samples8.push_back(static_cast<uint8_t>(i));
    }
  }
  return image;
}

// Both sample vectors are compared, so the vector the layout does not use must also agree (both
// empty) for the images to count as equal.
void expect_same_image(const DecodedImage& actual, const DecodedImage& expected, const std::string& what) {
  EXPECT_EQ(actual.width, expected.width) << what;
  EXPECT_EQ(actual.height, expected.height) << what;
  EXPECT_EQ(actual.layout, expected.layout) << what;
  EXPECT_EQ(actual.samples8, expected.samples8) << what;
  EXPECT_EQ(actual.samples16, expected.samples16) << what;
}

TEST(ApplyOrientation, FollowsThePixelMapsForEveryValueAndLayout) {
  const PixelLayout layouts[] = {PixelLayout::L8,  PixelLayout::La8,  PixelLayout::Rgb8,  PixelLayout::Rgba8,
                                 PixelLayout::L16, PixelLayout::La16, PixelLayout::Rgb16, PixelLayout::Rgba16};
  for (PixelLayout layout : layouts) {
    // Sizes around the turn's tiles too.
    for (auto [w, h] : {std::pair{5u, 3u}, std::pair{1u, 7u}, std::pair{70u, 33u}}) {
      const DecodedImage image = numbered_image(w, h, layout);
      // Values 0, 9 and the 16-bit and 32-bit maximums are outside 1..8, and they must leave the
      // image exactly as it is, as in reference_upright's default branch.
      for (uint32_t orientation : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 65535u, 4294967295u}) {
        expect_same_image(apply_orientation(image, orientation), reference_upright(image, orientation),
                          "orientation " + std::to_string(orientation) + " layout " +
                              std::to_string(static_cast<int>(layout)) + " size " + std::to_string(w) + "x" +
                              std::to_string(h));
      }
    }
  }
}

// Checks values 5 and 7 by direct index, without going through reference_upright. A wrong
// composition of the turn and the mirror in the reference would then still be caught. The 4 x 3
// source becomes 3 wide and 4 tall, so target row r, column c is at r * 3 + c.
TEST(ApplyOrientation, DiagonalValuesMoveAsAWhole) {
  const DecodedImage image = numbered_image(4, 3, PixelLayout::L8);
  const DecodedImage five = apply_orientation(image, 5);
  const DecodedImage seven = apply_orientation(image, 7);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const uint8_t v = image.samples8[y * 4 + x];
      EXPECT_EQ(five.samples8[x * 3 + y], v);                      // (x, y) -> (y, x)
      // For the source pixel (0, 0), orientation 7 puts it at row 3, column 2, which is index 11.
      EXPECT_EQ(seven.samples8[(4 - 1 - x) * 3 + (3 - 1 - y)], v);  // (x, y) -> (H-1-y, W-1-x)
    }
  }
}

// ---- reading the field ----

struct BlockCase {
  // Label printed when the expectation fails.
  const char* name;
  // TIFF bytes: the byte-order mark, 42, the offset of the first directory, and then the
  // directories.
  Bytes tiff;
  // Orientation read_orientation must return. Unreadable or absent fields give 1.
  uint32_t expected;
};

// The numbers in the field lists are the TIFF field type codes: 1 byte, 2 text, 3 short, 4 long, 5
// rational, 8 signed short and 9 signed long. Only the unsigned integer types are read. Every
// other type, a count of zero, a damaged header or a value stored out of bounds yields 1. Values
// outside 1..8, such as 0, 9 or 70000, come back unchanged, and only the first of several values
// counts.
std::vector<BlockCase> block_cases() {
  using test_images::long_value;
  using test_images::orientation_block;
  using test_images::short_value;
  using test_images::tiff_block;
  std::vector<BlockCase> cases;
  // Every valid value in both byte orders, with the short type used in practice.
  for (uint32_t v = 1; v <= 8; ++v) {
    cases.push_back({"short little-endian", orientation_block(v, 3, false), v});
    cases.push_back({"short big-endian", orientation_block(v, 3, true), v});
  }
  const Bytes other_field = short_value(2, false);
  // Numerator 6 over denominator 1, both little-endian. It is numerically 6, yet the type alone
  // rejects it.
  const Bytes rational = {6, 0, 0, 0, 1, 0, 0, 0};
  // Cases cover the rejected types, zero count, a field in the second (thumbnail) directory only,
  // and headers that end early, point past the data, carry an invalid byte-order mark, or are
  // absent. A value found only in the thumbnail directory is ignored.
  cases.insert(cases.end(), {
      {"zero kept", orientation_block(0), 0},
      {"nine kept", orientation_block(9), 9},
      {"65535 kept", orientation_block(65535), 65535},
      {"byte", orientation_block(6, 1), 6},
      {"long", orientation_block(8, 4), 8},
      {"long beyond 16 bits", orientation_block(70000, 4, true), 70000},
      {"signed short", orientation_block(6, 8), 1},
      {"signed long", orientation_block(6, 9), 1},
      {"text", tiff_block({{0x0112, 2, 2, {'6', 0}}}), 1},
      {"rational", tiff_block({{0x0112, 5, 1, rational}}), 1},
      {"no values", tiff_block({{0x0112, 3, 0, {0, 0, 0, 0}}}), 1},
      {"first of two values", tiff_block({{0x0112, 3, 2, {3, 0, 6, 0}}}), 3},
      {"among other fields",
       tiff_block({{0x010F, 2, 4, {'C', 'a', 'm', 0}}, {0x0112, 3, 1, short_value(7, false)},
                   {0x0128, 3, 1, other_field}}),
       7},
      {"no orientation field", tiff_block({{0x0128, 3, 1, other_field}}), 1},
      {"only in the thumbnail's directory", tiff_block({{0x0128, 3, 1, other_field}}, false,
                                                       {{0x0112, 3, 1, short_value(6, false)}}),
       1},
      {"primary wins over thumbnail",
       tiff_block({{0x0112, 3, 1, short_value(3, false)}}, false, {{0x0112, 3, 1, short_value(6, false)}}), 3},
      {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}, 1},
      {"directory offset past the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0, 1, 0}, 1},
      {"bad byte order", {'I', 'M', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}, 1},
      {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1},
      {"empty", {}, 1},
  });
  // A field whose value lies outside the block.
  Bytes outside = tiff_block({{0x0112, 3, 4, {0xF0, 0xFF, 0, 0}}});
  // Four shorts need 8 bytes, more than the 4-byte value slot holds. The slot is then an offset,
  // here 0xFFF0 = 65520, far past the end of the block.
  cases.push_back({"value outside the block", outside, 1});
  return cases;
}

// A 16 x 8 three-channel JPEG with no EXIF segment, into which each case inserts one.
Bytes plain_jpeg() { return test_images::encode_jpeg(16, 8, 3, test_images::pattern_samples(16, 8, 3)); }

TEST(ReadOrientation, ReadsTheFieldOfJpegFilesByTypeAndValue) {
  TempFolder folder;
  const Bytes jpeg = plain_jpeg();
  for (const BlockCase& c : block_cases()) {
    // The same path is rewritten for every case, so each read sees only the current file.
    const std::string path = folder.file("photo.jpg");
    // The block is wrapped in an APP1 (marker 0xE1) EXIF payload and inserted into the JPEG.
    test_images::write_file(path, test_images::with_segment(jpeg, 0xE1, test_images::exif_app1(c.tiff)));
    EXPECT_EQ(read_orientation(path), c.expected) << c.name;
  }
}

TEST(ReadOrientation, FindsTheExifSegmentAmongOthers) {
  TempFolder folder;
  const Bytes jpeg = plain_jpeg();
  const Bytes exif = test_images::exif_app1(test_images::orientation_block(6));
  // An APP1 payload that does not start with the EXIF header, so it must be passed over.
  const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e'};
  struct Case {
    const char* name;
    Bytes file;
    uint32_t expected;
  };
  const std::string path = folder.file("photo.jpg");
  Bytes after_scan = jpeg;
  // An EXIF segment after the image data is still found (the end marker moves after it).
  after_scan.resize(after_scan.size() - 2);
  // Building the segment into a stream holding only the two-byte start marker, and then skipping
  // those two bytes, leaves the bare segment to append.
  Bytes tail = test_images::with_segment({0xFF, 0xD8}, 0xE1, exif);
  after_scan.insert(after_scan.end(), tail.begin() + 2, tail.end());
  after_scan.insert(after_scan.end(), {0xFF, 0xD9});
  // The "cut" case keeps only the first 12 bytes of this file, so the EXIF segment is truncated.
  const Bytes with_exif = test_images::with_segment(jpeg, 0xE1, exif);
  // "EXIF header in another segment" shows that only APP1 segments are searched. "bad segment
  // length" gives a length of 1, smaller than the two length bytes it is counted in.
  const Case cases[] = {
      {"no EXIF", jpeg, 1},
      {"after an XMP segment", test_images::with_segment(test_images::with_segment(jpeg, 0xE1, exif), 0xE1, xmp), 6},
      {"after other application segments",
       test_images::with_segment(test_images::with_segment(jpeg, 0xE1, exif), 0xE2, Bytes(300, 7)), 6},
      {"only XMP", test_images::with_segment(jpeg, 0xE1, xmp), 1},
      {"EXIF header in another segment", test_images::with_segment(jpeg, 0xE2, exif), 1},
      {"after the image data", after_scan, 6},
      {"cut inside the segment", Bytes(with_exif.begin(), with_exif.begin() + 12), 1},
      {"not a JPEG", Bytes{'h', 'e', 'l', 'l', 'o'}, 1},
      {"empty", Bytes{}, 1},
      {"bad segment length", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 'E', 'x'}, 1},
  };
  for (const Case& c : cases) {
    test_images::write_file(path, c.file);
    EXPECT_EQ(read_orientation(path), c.expected) << c.name;
  }
  // A missing file and a directory both give the default orientation 1 rather than an error.
  EXPECT_EQ(read_orientation(folder.file("missing.jpg")), 1u);
  EXPECT_EQ(read_orientation(folder.path()), 1u);
}

Bytes png_with_exif(const Bytes& exif, int bit_depth = 8) {
  test_images::PngRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.bit_depth = bit_depth;
  // For 16-bit rows the byte width is doubled: 3 * 2 = 6, so 6 x 2 x 3 = 36 bytes cover 3 pixels x
  // 3 channels x 2 bytes x 2 rows.
  recipe.rows = test_images::pattern_samples(3 * (bit_depth / 8), 2, 3);
  recipe.exif = exif;
  return test_images::encode_png(recipe);
}

void put_be32(Bytes& b, uint32_t v) {
  // Most significant byte first: 0x01020304 is written as 01 02 03 04.
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put_le32(Bytes& b, uint32_t v) {
  // Least significant byte first, as RIFF sizes require.
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void put_be16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

Bytes box(const char* type, const Bytes& body) {
  Bytes b;
  // An ISO base media box size counts its own 8-byte header. A 16-byte body gives a size of 24.
  put_be32(b, static_cast<uint32_t>(body.size() + 8));
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A minimal HEIF file: file type, meta box with the item information and
// location of an "Exif" item, and the item in the media data box.
Bytes heif_with_exif(const Bytes& tiff) {
  // Major brand, a zero minor version, then the compatible brands.
  const Bytes ftyp = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  Bytes infe_body = {2, 0, 0, 0};  // version 2
  put_be16(infe_body, 7);           // item id
  put_be16(infe_body, 0);           // protection
  // The four bytes are the item type. The zero ends an empty item name.
  infe_body.insert(infe_body.end(), {'E', 'x', 'i', 'f', 0});
  Bytes iinf_body = {0, 0, 0, 0};
  // Entry count of the version-0 item information box, which is 16 bits wide.
  put_be16(iinf_body, 1);
  const Bytes infe = box("infe", infe_body);
  iinf_body.insert(iinf_body.end(), infe.begin(), infe.end());
  const Bytes iinf = box("iinf", iinf_body);

  Bytes item;
  // The first four bytes give how far past themselves the TIFF header starts.
  put_be32(item, 6);  // the TIFF header follows "Exif\0\0"
  item.insert(item.end(), {'E', 'x', 'i', 'f', 0, 0});
  item.insert(item.end(), tiff.begin(), tiff.end());

  auto iloc_for = [&](uint32_t offset) {
    // Version 0 and zero flags, then 0x44: 4-byte extent offsets and lengths. Then 0x00: no base
    // offset.
    Bytes body = {0, 0, 0, 0, 0x44, 0x00};
    put_be16(body, 1);  // items
    put_be16(body, 7);  // id
    put_be16(body, 0);  // data reference
    put_be16(body, 1);  // extents
    put_be32(body, offset);
    put_be32(body, static_cast<uint32_t>(item.size()));
    return box("iloc", body);
  };
  auto meta_for = [&](uint32_t offset) {
    Bytes body = {0, 0, 0, 0};
    const Bytes iloc = iloc_for(offset);
    body.insert(body.end(), iinf.begin(), iinf.end());
    body.insert(body.end(), iloc.begin(), iloc.end());
    return box("meta", body);
  };
  // The location box stores the offset in a fixed 4 bytes, so building it with 0 gives the true
  // meta size. For the 6 test it is 77 bytes after a 24-byte ftyp, so the item starts at 24 + 77 +
  // 8 = 109, past the mdat header.
  const size_t meta_size = meta_for(0).size();
  const uint32_t item_offset = static_cast<uint32_t>(ftyp.size() + meta_size + 8);
  Bytes file = ftyp;
  const Bytes meta = meta_for(item_offset);
  file.insert(file.end(), meta.begin(), meta.end());
  const Bytes mdat = box("mdat", item);
  file.insert(file.end(), mdat.begin(), mdat.end());
  return file;
}

Bytes webp_with_exif(const Bytes& exif) {
  Bytes chunks;
  chunks.insert(chunks.end(), {'V', 'P', '8', ' '});
  // A 3-byte chunk, so one padding byte follows to keep the next chunk at an even offset.
  put_le32(chunks, 3);
  chunks.insert(chunks.end(), {1, 2, 3, 0});  // odd size, padded
  chunks.insert(chunks.end(), {'E', 'X', 'I', 'F'});
  put_le32(chunks, static_cast<uint32_t>(exif.size()));
  chunks.insert(chunks.end(), exif.begin(), exif.end());
  // RIFF chunks of odd size are followed by one padding byte that their size does not count.
  if (exif.size() % 2) chunks.push_back(0);
  Bytes file = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WEBP" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
  put_le32(file, static_cast<uint32_t>(chunks.size() + 4));
  file.insert(file.end(), {'W', 'E', 'B', 'P'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

TEST(ReadOrientation, RecognisesTheOtherContainersByTheirFirstBytes) {
  TempFolder folder;
  const Bytes six = test_images::orientation_block(6, 3, true);
  struct Case {
    const char* name;
    Bytes file;
    uint32_t expected;
  };
  const Bytes heif = heif_with_exif(six);
  // With a 77-byte meta box after the 24-byte ftyp, the 60-byte cut ends inside the item
  // information. Dropping the last 20 bytes leaves the item's extent running past the end of the
  // file.
  const Case cases[] = {
      {"PNG eXIf", png_with_exif(six), 6},
      {"PNG 16-bit eXIf", png_with_exif(test_images::orientation_block(3), 16), 3},
      {"PNG without eXIf", png_with_exif({}), 1},
      {"TIFF", test_images::orientation_block(5, 3, false), 5},
      {"TIFF big-endian", six, 6},
      {"WebP EXIF chunk", webp_with_exif(six), 6},
      {"WebP EXIF chunk of odd size", webp_with_exif(test_images::orientation_block(2, 1)), 2},
      {"HEIF Exif item", heif_with_exif(six), 6},
      {"HEIF cut short", Bytes(heif.begin(), heif.begin() + 60), 1},
      {"HEIF without the item", Bytes(heif.begin(), heif.end() - 20), 1},
  };
  for (const Case& c : cases) {
    // The content decides, not the name.
    const std::string path = folder.file("photo.dat");
    test_images::write_file(path, c.file);
    EXPECT_EQ(read_orientation(path), c.expected) << c.name;
  }
}

TEST(ReadOrientation, DamagedBlocksNeverCrash) {
  TempFolder folder;
  // The EXIF pointer sends the reader back to the directory it came from. The thumbnail directory
  // holds a different value, 3, that must not win.
  const Bytes block = test_images::tiff_block(
      {{0x010F, 2, 12, {'S', 'o', 'm', 'e', ' ', 'c', 'a', 'm', 'e', 'r', 'a', 0}},
       {0x0112, 3, 1, test_images::short_value(6, false)},
       {0x8769, 4, 1, test_images::long_value(8, false)}},  // an EXIF directory pointing back at IFD0
      false, {{0x0112, 3, 1, test_images::short_value(3, false)}});
  const Bytes jpeg = plain_jpeg();
  const std::string path = folder.file("photo.jpg");
  // A fixed seed, so every run damages the same bytes.
  uint32_t seed = 99;
  for (int n = 0; n < 400; ++n) {
    Bytes changed = block;
    // Each round starts from the intact block and overwrites 1 to 3 bytes, depending on the round.
    for (int k = 0; k < 1 + n % 3; ++k) {
      // A linear congruential step with unsigned 32-bit wraparound. The middle bits choose the
      // byte, and bits from 20 upward, cut to 8, give its new value.
      seed = seed * 1103515245 + 12345;
      changed[(seed >> 8) % changed.size()] = static_cast<uint8_t>(seed >> 20);
    }
    test_images::write_file(path, test_images::with_segment(jpeg, 0xE1, test_images::exif_app1(changed)));
    const uint32_t orientation = read_orientation(path);
    (void)orientation;  // any value; the call must return
  }
  test_images::write_file(path, test_images::with_segment(jpeg, 0xE1, test_images::exif_app1(block)));
  // The undamaged block still reads as 6, despite the looping pointer and the thumbnail's 3.
  EXPECT_EQ(read_orientation(path), 6u);
}

// ---- the whole sequence on real files ----

// 8 x 8 blocks of distinct flat colours survive JPEG coding at quality 100.
Bytes block_samples(uint32_t w, uint32_t h) {
  Bytes s;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Block index over 16 blocks per block row. For x = 10, y = 3 it is 1, giving the colour
      // (40, 90, 230).
      const uint32_t b = (y / 8) * 16 + x / 8;
      s.insert(s.end(), {static_cast<uint8_t>(b * 40 % 256), static_cast<uint8_t>(b * 90 % 256),
                         static_cast<uint8_t>(255 - b * 25 % 256)});
    }
  return s;
}

TEST(LoadUprightImage, TurnsJpegAndPngPhotosUpright) {
  TempFolder folder;
  const Bytes jpeg = test_images::encode_jpeg(32, 16, 3, block_samples(32, 16), 100);
  test_images::write_file(folder.file("plain.jpg"), jpeg);
  // The turned files are compared with this decoded copy rather than the source samples, because
  // JPEG coding changes the samples.
  Result<DecodedImage> stored = open_image(folder.file("plain.jpg"));
  ASSERT_TRUE(stored) << stored.error();

  test_images::PngRecipe recipe;
  recipe.width = 5;
  recipe.height = 3;
  recipe.rows = test_images::pattern_samples(5, 3, 3);
  test_images::write_file(folder.file("plain.png"), test_images::encode_png(recipe));
  Result<DecodedImage> stored_png = open_image(folder.file("plain.png"));
  ASSERT_TRUE(stored_png) << stored_png.error();

  // Values 0 and 9 are included, and both must leave the image as stored.
  for (uint32_t orientation = 0; orientation <= 9; ++orientation) {
    const std::string name = "turned" + std::to_string(orientation);
    const Bytes exif = test_images::orientation_block(orientation);
    test_images::write_file(folder.file(name + ".jpg"),
                            test_images::with_segment(jpeg, 0xE1, test_images::exif_app1(exif)));
    Result<DecodedImage> upright = load_upright_image(folder.file(name + ".jpg"));
    ASSERT_TRUE(upright) << upright.error();
    expect_same_image(*upright, reference_upright(*stored, orientation), name + ".jpg");

    // The PNG recipe is reused, so only its EXIF block differs from the plain PNG.
    recipe.exif = exif;
    test_images::write_file(folder.file(name + ".png"), test_images::encode_png(recipe));
    upright = load_upright_image(folder.file(name + ".png"));
    ASSERT_TRUE(upright) << upright.error();
    expect_same_image(*upright, reference_upright(*stored_png, orientation), name + ".png");
  }

  // The top-left block of a photo stored turned a quarter counter-clockwise
  // (orientation 6) ends up top-right.
  test_images::write_file(folder.file("six.jpg"),
                          test_images::with_segment(jpeg, 0xE1, test_images::exif_app1(test_images::orientation_block(6))));
  Result<DecodedImage> six = load_upright_image(folder.file("six.jpg"));
  ASSERT_TRUE(six);
  EXPECT_EQ(six->width, 16u);
  // 32 x 16 stored becomes 16 x 32 after the quarter turn.
  EXPECT_EQ(six->height, 32u);
  // Row 0, column 15 of a 16-wide RGB image starts at sample (0 * 16 + 15) * 3 = 45.
  const size_t top_right = (size_t{0} * 16 + 15) * 3;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(six->samples8[top_right + c], stored->samples8[c]) << c;
}

}  // namespace
}  // namespace velmora
