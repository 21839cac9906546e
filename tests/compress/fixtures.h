#pragma once
// Files made at test time: temporary folders, JPEG and PNG photos (optionally with an EXIF
// orientation), and a look inside WebP files. No test framework here, so benchmarks can use it.
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::fixtures {

// A fresh folder below the system temp folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline void make_parent_folders(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
}

inline void write_file(const std::string& path, const std::string& bytes) {
  make_parent_folders(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Colour of pixel (x, y) of a width-by-height image.
struct Rgb {
  uint8_t r, g, b;
};
using PixelFunction = std::function<Rgb(uint32_t x, uint32_t y)>;

// A smooth diagonal gradient: cheap to make and compresses like a plain picture.
inline PixelFunction gradient(uint32_t width, uint32_t height) {
  return [width, height](uint32_t x, uint32_t y) {
    return Rgb{static_cast<uint8_t>(x * 255 / std::max(1u, width - 1)),
               static_cast<uint8_t>(y * 255 / std::max(1u, height - 1)),
               static_cast<uint8_t>((x + y) * 127 / std::max(1u, width + height - 2))};
  };
}

// The APP1 payload of an EXIF block whose IFD0 holds only Orientation (SHORT, one value).
inline std::vector<uint8_t> exif_orientation_block(uint16_t orientation) {
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0,
                                'I', 'I', 42, 0, 8, 0, 0, 0,  // little-endian TIFF, IFD0 at 8
                                1, 0,                         // one entry
                                0x12, 0x01, 3, 0, 1, 0, 0, 0,  // tag 0x0112, SHORT, count 1
                                static_cast<uint8_t>(orientation & 0xff),
                                static_cast<uint8_t>(orientation >> 8), 0, 0,
                                0, 0, 0, 0};  // no next IFD
  return block;
}

struct JpegOptions {
  int quality = 90;
  std::optional<uint16_t> orientation;  // EXIF Orientation, when set
  bool grey = false;
};

// Encodes rows produced by `fill_row` (3 bytes a pixel, or 1 for grey) into `path`.
inline void write_jpeg_rows(const std::string& path, uint32_t width, uint32_t height,
                            const JpegOptions& options,
                            const std::function<void(uint32_t y, uint8_t* row)>& fill_row) {
  make_parent_folders(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = options.grey ? 1 : 3;
  cinfo.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (options.orientation) {
    const std::vector<uint8_t> exif = exif_orientation_block(*options.orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * cinfo.input_components);
  for (uint32_t y = 0; y < height; ++y) {
    fill_row(y, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

inline void write_jpeg(const std::string& path, uint32_t width, uint32_t height,
                       const PixelFunction& pixel, const JpegOptions& options = {}) {
  write_jpeg_rows(path, width, height, options, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      if (options.grey) {
        row[x] = c.r;
      } else {
        row[3 * x] = c.r;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.b;
      }
    }
  });
}

inline void write_jpeg(const std::string& path, uint32_t width, uint32_t height,
                       const JpegOptions& options = {}) {
  write_jpeg(path, width, height, gradient(width, height), options);
}

// A photograph-like picture: broad smooth gradients with a little sensor-like noise, so that
// it decodes and encodes at the cost of a real photo rather than of a flat test card.
inline void write_photo_like_jpeg(const std::string& path, uint32_t width, uint32_t height,
                                  const JpegOptions& options, uint32_t seed) {
  std::minstd_rand noise(seed);
  write_jpeg_rows(path, width, height, options, [&](uint32_t y, uint8_t* row) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t n = noise();
      const int jitter[3] = {static_cast<int>(n & 15) - 8, static_cast<int>((n >> 4) & 15) - 8,
                             static_cast<int>((n >> 8) & 15) - 8};
      const int base[3] = {static_cast<int>(60 + 150ull * x / width),
                           static_cast<int>(40 + 170ull * y / height),
                           static_cast<int>(200 - 120ull * (x + y) / (width + height))};
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(std::clamp(base[c] + jitter[c], 0, 255));
    }
  });
}

// An 8-bit RGB (or RGBA) PNG; optional eXIf chunk with an orientation.
struct PngOptions {
  bool alpha = false;
  std::optional<uint16_t> orientation;
};

inline void write_png(const std::string& path, uint32_t width, uint32_t height, const PixelFunction& pixel,
                      const PngOptions& options = {}) {
  make_parent_folders(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot encode " + path);
  }
  png_init_io(png, file);
  const int channels = options.alpha ? 4 : 3;
  png_set_IHDR(png, info, width, height, 8, options.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<uint8_t> exif;
  if (options.orientation) {
    exif = exif_orientation_block(*options.orientation);
    exif.erase(exif.begin(), exif.begin() + 6);  // eXIf holds the TIFF block without "Exif\0\0"
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      uint8_t* p = &row[static_cast<size_t>(x) * channels];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      if (options.alpha) p[3] = static_cast<uint8_t>((x + y) & 1 ? 0 : 255);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The chunks of a RIFF/WEBP file: their four-letter names, in order. Empty when the file is
// not a RIFF/WEBP file or its chunks don't add up to the RIFF length.
struct WebpLayout {
  bool riff_webp = false;
  bool sizes_consistent = false;
  std::vector<std::string> chunks;
};

inline WebpLayout webp_layout(const std::string& bytes) {
  WebpLayout layout;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WEBP") != 0) return layout;
  layout.riff_webp = true;
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  const uint64_t riff_end = 8ull + le32(4);
  size_t at = 12;
  while (at + 8 <= bytes.size() && at < riff_end) {
    layout.chunks.push_back(bytes.substr(at, 4));
    const uint64_t size = le32(at + 4);
    at += 8 + size + (size & 1);
  }
  layout.sizes_consistent = at == riff_end && riff_end == bytes.size();
  return layout;
}

// True when the file is a RIFF/WEBP file made of exactly one lossy "VP8 " chunk.
inline bool is_single_lossy_vp8_webp(const std::string& path) {
  const WebpLayout layout = webp_layout(read_file(path));
  return layout.riff_webp && layout.sizes_consistent && layout.chunks == std::vector<std::string>{"VP8 "};
}

// Modification time and inode of a file, to tell a kept file from one written again.
struct FileIdentity {
  ino_t inode = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Sets a file's modification time far into the past, so that any later write shows.
inline void backdate(const std::string& path) {
  const timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot backdate " + path);
}

inline FileIdentity file_identity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return FileIdentity{info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace velmora::fixtures
