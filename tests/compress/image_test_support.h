#pragma once
// Test images made on the fly: JPEG and PNG files written with libjpeg and
// libpng, EXIF blocks built byte by byte, a temporary folder per test.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "compress/image_pipeline.h"

namespace velmora::test_images {

using Bytes = std::vector<uint8_t>;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-image-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A deterministic test picture: smooth gradients plus a few hard edges.
inline uint8_t pattern_sample(uint32_t x, uint32_t y, uint32_t c) {
  const uint32_t v = (x * (3 + c) + y * (5 + 2 * c) + ((x / 7 + y / 5) % 2) * 60 + c * 40) % 256;
  return static_cast<uint8_t>(v);
}

inline DecodedImage pattern_image(uint32_t w, uint32_t h, PixelLayout layout) {
  DecodedImage image;
  image.width = w;
  image.height = h;
  image.layout = layout;
  const uint32_t channels = channel_count(layout);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t v = pattern_sample(x, y, c);
        if (has_16bit_samples(layout)) {
          image.samples16.push_back(static_cast<uint16_t>(v * 257 + (x * 31 + y * 17 + c) % 257));
        } else {
          image.samples8.push_back(v);
        }
      }
    }
  }
  return image;
}

// How a test JPEG is coded.
struct JpegCoding {
  bool progressive = false;
  bool arithmetic = false;
  bool scan_per_component = false;  // sequential, one scan for each colour component
  unsigned restart_rows = 0;        // a restart marker after this many rows of blocks
  bool optimize = false;            // Huffman tables made for the image instead of the standard ones
  int h_sampling = 0, v_sampling = 0;  // the first component's sampling factors; 0: the library's
  J_COLOR_SPACE stored_as = JCS_UNKNOWN;  // e.g. JCS_YCCK for CMYK samples; unknown: the library's choice
};

// JPEG bytes of 8-bit samples (1 grey, 3 RGB or 4 CMYK components), no markers but the library's own.
inline Bytes encode_jpeg(uint32_t w, uint32_t h, int components, const Bytes& samples, int quality,
                         const JpegCoding& coding) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&info, &out, &out_size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  if (coding.stored_as != JCS_UNKNOWN) jpeg_set_colorspace(&info, coding.stored_as);
  jpeg_set_quality(&info, quality, TRUE);
  if (quality >= 100 && components == 3) {
    // 4:4:4 so hard edges survive exactly enough to compare turned pixels.
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  if (coding.h_sampling > 0) {
    info.comp_info[0].h_samp_factor = coding.h_sampling;
    info.comp_info[0].v_samp_factor = coding.v_sampling;
  }
  info.optimize_coding = coding.optimize ? TRUE : FALSE;
  if (coding.progressive) jpeg_simple_progression(&info);
  info.arith_code = coding.arithmetic ? TRUE : FALSE;
  info.restart_in_rows = static_cast<int>(coding.restart_rows);
  jpeg_scan_info scans[MAX_COMPS_IN_SCAN];
  if (coding.scan_per_component) {
    for (int c = 0; c < components; ++c) scans[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
    info.scan_info = scans;
    info.num_scans = components;
  }
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t{w} * components;
  while (info.next_scanline < h) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + out_size);
  std::free(out);
  return bytes;
}

inline Bytes encode_jpeg(uint32_t w, uint32_t h, int components, const Bytes& samples, int quality = 95,
                         bool progressive = false) {
  return encode_jpeg(w, h, components, samples, quality, JpegCoding{.progressive = progressive});
}

// The JPEG with the width and height in its frame header changed, the data left as it is:
// what a header claims, without a test file of that size.
inline Bytes with_jpeg_size(Bytes jpeg, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(h);
      jpeg[i + 7] = static_cast<uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(w);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

inline Bytes pattern_samples(uint32_t w, uint32_t h, int components) {
  Bytes samples;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) samples.push_back(pattern_sample(x, y, static_cast<uint32_t>(c)));
  return samples;
}

// Inserts a segment (marker, payload) right after the start-of-image marker.
inline Bytes with_segment(const Bytes& jpeg, uint8_t marker, const Bytes& payload) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = payload.size() + 2;
  out.push_back(0xFF);
  out.push_back(marker);
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// One field of an image file directory.
struct TiffField {
  uint16_t tag;
  uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 8 SSHORT, 9 SLONG
  uint32_t count;
  Bytes value;  // already in the block's byte order
};

inline void put16(Bytes& b, uint16_t v, bool big) {
  if (big) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  } else {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
}

inline void put32(Bytes& b, uint32_t v, bool big) {
  if (big) {
    put16(b, static_cast<uint16_t>(v >> 16), true);
    put16(b, static_cast<uint16_t>(v), true);
  } else {
    put16(b, static_cast<uint16_t>(v), false);
    put16(b, static_cast<uint16_t>(v >> 16), false);
  }
}

inline Bytes short_value(uint16_t v, bool big) {
  Bytes b;
  put16(b, v, big);
  b.push_back(0);
  b.push_back(0);
  return b;
}

inline Bytes long_value(uint32_t v, bool big) {
  Bytes b;
  put32(b, v, big);
  return b;
}

// A TIFF structure with IFD0 and, when given, IFD1. Values up to 4 bytes sit
// in the field; longer ones follow the directory.
inline Bytes tiff_block(const std::vector<TiffField>& ifd0, bool big = false,
                        const std::vector<TiffField>& ifd1 = {}) {
  Bytes b;
  if (big) {
    b = {'M', 'M', 0, 42};
  } else {
    b = {'I', 'I', 42, 0};
  }
  put32(b, 8, big);
  auto write_ifd = [&](const std::vector<TiffField>& fields, bool has_next) {
    const size_t start = b.size();
    const size_t data_start = start + 2 + fields.size() * 12 + 4;
    Bytes extra;
    put16(b, static_cast<uint16_t>(fields.size()), big);
    for (const TiffField& f : fields) {
      put16(b, f.tag, big);
      put16(b, f.type, big);
      put32(b, f.count, big);
      if (f.value.size() <= 4) {
        Bytes v = f.value;
        v.resize(4, 0);
        b.insert(b.end(), v.begin(), v.end());
      } else {
        put32(b, static_cast<uint32_t>(data_start + extra.size()), big);
        extra.insert(extra.end(), f.value.begin(), f.value.end());
        if (extra.size() % 2) extra.push_back(0);
      }
    }
    const size_t next_at = b.size();
    put32(b, 0, big);
    b.insert(b.end(), extra.begin(), extra.end());
    if (has_next) {
      const uint32_t next = static_cast<uint32_t>(b.size());
      Bytes n;
      put32(n, next, big);
      std::copy(n.begin(), n.end(), b.begin() + static_cast<ptrdiff_t>(next_at));
    }
  };
  write_ifd(ifd0, !ifd1.empty());
  if (!ifd1.empty()) write_ifd(ifd1, false);
  return b;
}

inline Bytes orientation_block(uint32_t value, uint16_t type = 3, bool big = false) {
  Bytes v = type == 4 || type == 9 ? long_value(value, big) : type == 1 ? Bytes{static_cast<uint8_t>(value)}
                                                                           : short_value(static_cast<uint16_t>(value), big);
  return tiff_block({{0x0112, type, 1, v}}, big);
}

inline Bytes exif_app1(const Bytes& tiff) {
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return payload;
}

// PNG bytes; rows hold samples in PNG order (16-bit big-endian).
struct PngRecipe {
  uint32_t width = 0;
  uint32_t height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  Bytes rows;  // packed rows as libpng expects them
  std::vector<png_color> palette;
  Bytes trns_alpha;                         // palette alpha entries
  std::optional<png_color_16> trns_colour;  // grey or RGB key
  bool interlaced = false;
  Bytes exif;  // eXIf chunk body
};

inline void png_write_to_vector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

inline void png_flush_nothing(png_structp) {}

inline Bytes encode_png(const PngRecipe& recipe) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng write failed";
    return {};
  }
  png_set_write_fn(png, &out, png_write_to_vector, png_flush_nothing);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.color_type,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!recipe.palette.empty()) {
    png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
  }
  if (!recipe.trns_alpha.empty()) {
    png_set_tRNS(png, info, recipe.trns_alpha.data(), static_cast<int>(recipe.trns_alpha.size()), nullptr);
  } else if (recipe.trns_colour) {
    png_color_16 key = *recipe.trns_colour;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (!recipe.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(recipe.exif.size()), const_cast<uint8_t*>(recipe.exif.data()));
  }
  png_write_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(recipe.height);
  for (uint32_t y = 0; y < recipe.height; ++y) rows[y] = const_cast<uint8_t*>(recipe.rows.data() + stride * y);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The samples of an image as plain integers, for comparisons.
inline std::vector<uint32_t> samples_of(const DecodedImage& image) {
  if (has_16bit_samples(image.layout)) return {image.samples16.begin(), image.samples16.end()};
  return {image.samples8.begin(), image.samples8.end()};
}

}  // namespace velmora::test_images
