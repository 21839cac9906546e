#include "compress/webp_header.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"

namespace velmora {
namespace {

using fixtures::TempFolder;

std::string le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

std::string riff(const std::string& chunk_name, const std::string& data) {
  const std::string chunk = chunk_name + le32(static_cast<uint32_t>(data.size())) + data;
  return "RIFF" + le32(static_cast<uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

std::string vp8_data(uint16_t width_word, uint16_t height_word) {
  std::string data = {'\x50', '\x2a', '\x00', '\x9d', '\x01', '\x2a'};
  data += std::string{static_cast<char>(width_word), static_cast<char>(width_word >> 8),
                      static_cast<char>(height_word), static_cast<char>(height_word >> 8)};
  return data + std::string(20, '\0');
}

std::string vp8l_data(uint32_t width, uint32_t height) {
  const uint32_t bits = (width - 1) | (height - 1) << 14;
  return "\x2f" + le32(bits) + std::string(20, '\0');
}

std::string vp8x_data(uint32_t width, uint32_t height) {
  const uint32_t w = width - 1, h = height - 1;
  std::string data = {'\x10', '\0', '\0', '\0'};
  data += std::string{static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                      static_cast<char>(h), static_cast<char>(h >> 8), static_cast<char>(h >> 16)};
  return data;
}

std::optional<ImageSize> size_of(const std::string& bytes) {
  return webp_size_from_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(WebpHeader, StatedSizes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<ImageSize> size;
  };
  const std::vector<Case> cases = {
      {"lossy", riff("VP8 ", vp8_data(400, 267)), ImageSize{400, 267}},
      {"lossy, scale bits masked off", riff("VP8 ", vp8_data(0xC000 | 1400, 0x4000 | 933)), ImageSize{1400, 933}},
      {"lossy, largest", riff("VP8 ", vp8_data(16383, 16383)), ImageSize{16383, 16383}},
      {"lossless", riff("VP8L", vp8l_data(1067, 1600)), ImageSize{1067, 1600}},
      {"lossless, largest", riff("VP8L", vp8l_data(16384, 16384)), ImageSize{16384, 16384}},
      {"extended", riff("VP8X", vp8x_data(5000, 1)), ImageSize{5000, 1}},
      {"extended, 24-bit sides", riff("VP8X", vp8x_data(1 << 24, 70000)), ImageSize{1u << 24, 70000}},
      {"lossy, bad start code", riff("VP8 ", "\x50\x2a\x00\x9d\x01\x2b" + std::string(10, '\x10')), std::nullopt},
      {"lossless, bad signature", riff("VP8L", "\x2e" + std::string(10, '\x10')), std::nullopt},
      {"other first chunk", riff("ALPH", std::string(30, '\x10')), std::nullopt},
      {"not RIFF", "RIFX" + riff("VP8 ", vp8_data(1, 1)).substr(4), std::nullopt},
      {"not WEBP", riff("VP8 ", vp8_data(1, 1)).replace(8, 4, "WAVE"), std::nullopt},
      {"a JPEG", std::string("\xff\xd8\xff\xe0") + std::string(40, '\0'), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(size_of(c.bytes), c.size) << c.name;
}

TEST(WebpHeader, EndingBeforeTheSizeGivesNothing) {
  const std::vector<std::pair<std::string, size_t>> headers = {
      {riff("VP8 ", vp8_data(400, 267)), 30},
      {riff("VP8L", vp8l_data(400, 267)), 25},
      {riff("VP8X", vp8x_data(400, 267)), 30},
  };
  for (const auto& [bytes, needed] : headers) {
    ASSERT_TRUE(size_of(bytes.substr(0, needed)).has_value()) << bytes.substr(12, 4);
    for (size_t cut = 0; cut < needed; ++cut) {
      EXPECT_EQ(size_of(bytes.substr(0, cut)), std::nullopt) << bytes.substr(12, 4) << " cut at " << cut;
    }
  }
}

TEST(WebpHeader, FilesWrittenByTheEncoder) {
  TempFolder tmp;
  const int width = 37, height = 23;
  std::vector<uint8_t> rgba(width * height * 4, 200);
  for (size_t i = 3; i < rgba.size(); i += 8) rgba[i] = 0;  // some transparency: extended header

  struct Encoded {
    const char* name;
    size_t (*encode)(const uint8_t*, int, int, int, uint8_t**);
    int stride;
  };
  auto lossy_rgb = [](const uint8_t* p, int w, int h, int s, uint8_t** out) { return WebPEncodeRGB(p, w, h, s, 80, out); };
  auto lossy_rgba = [](const uint8_t* p, int w, int h, int s, uint8_t** out) { return WebPEncodeRGBA(p, w, h, s, 80, out); };
  const std::vector<Encoded> encodings = {
      {"lossy", lossy_rgb, width * 3},
      {"lossless", WebPEncodeLosslessRGB, width * 3},
      {"lossy with alpha", lossy_rgba, width * 4},
  };
  for (const Encoded& e : encodings) {
    uint8_t* out = nullptr;
    const size_t size = e.encode(rgba.data(), width, height, e.stride, &out);
    ASSERT_GT(size, 0u) << e.name;
    const std::string path = tmp / (std::string(e.name) + ".webp");
    fixtures::write_file(path, std::string(reinterpret_cast<char*>(out), size));
    WebPFree(out);
    EXPECT_EQ(read_webp_size(path), (ImageSize{width, height})) << e.name;
  }
  EXPECT_EQ(fixtures::webp_layout(fixtures::read_file(tmp / "lossy with alpha.webp")).chunks.front(), "VP8X");
  EXPECT_EQ(fixtures::webp_layout(fixtures::read_file(tmp / "lossless.webp")).chunks.front(), "VP8L");
}

TEST(WebpHeader, UnreadableFilesGiveNothing) {
  TempFolder tmp;
  fixtures::write_file(tmp / "damaged_thumb.webp", "not a webp at all");
  EXPECT_EQ(read_webp_size(tmp / "missing.webp"), std::nullopt);
  EXPECT_EQ(read_webp_size(tmp.path()), std::nullopt);
  EXPECT_EQ(read_webp_size(tmp / "damaged_thumb.webp"), std::nullopt);
}

// Only regular files are read, and nothing blocks: a FIFO in a thumbnail's place would
// otherwise hold the job in open. Below a folder, a link is not followed either.
TEST(WebpHeader, OnlyRegularFilesAreRead) {
  TempFolder tmp;
  const std::vector<uint8_t> rgb(6 * 4 * 3, 128);
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGB(rgb.data(), 6, 4, 6 * 3, 80, &out);
  ASSERT_GT(size, 0u);
  fixtures::write_file(tmp / "real.webp", std::string(reinterpret_cast<char*>(out), size));
  WebPFree(out);
  ASSERT_EQ(::mkfifo((tmp / "pipe.webp").c_str(), 0600), 0);
  std::filesystem::create_symlink(tmp / "real.webp", tmp / "link.webp");
  EXPECT_EQ(read_webp_size(tmp / "pipe.webp"), std::nullopt);
  Result<Fd> opened = open_path(tmp.path(), OpenMode::folder);
  ASSERT_TRUE(opened);
  const DeniedPlaces none;
  const HeldFolder folder{std::move(*opened), std::filesystem::canonical(tmp.path()).string(), &none};
  EXPECT_EQ(read_webp_size(folder, "real.webp"), (ImageSize{6, 4}));
  EXPECT_EQ(read_webp_size(folder, "pipe.webp"), std::nullopt);
  EXPECT_EQ(read_webp_size(folder, "link.webp"), std::nullopt);
}

}  // namespace
}  // namespace velmora
