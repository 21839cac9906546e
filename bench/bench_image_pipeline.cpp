// The image pipeline on a 24-megapixel photo: decode, turn, both resizes, encode.
// Run: build-*/bench/bench_image_pipeline [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compress/image_pipeline.h"

namespace {

using velmora::DecodedImage;
using velmora::PixelLayout;

// A photo-like 6000 x 4000 JPEG in the temp folder, written once.
const std::string& photo_path() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("velmora-bench-" + std::to_string(::getpid()) + ".jpg"))
                                 .string();
    constexpr uint32_t w = 6000, h = 4000;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* out = std::fopen(file.c_str(), "wb");
    jpeg_stdio_dest(&info, out);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(w * 3);
    while (info.next_scanline < h) {
      const uint32_t y = info.next_scanline;
      for (uint32_t x = 0; x < w; ++x) {
        row[x * 3] = static_cast<uint8_t>((x / 23 + y / 17) * 7);
        row[x * 3 + 1] = static_cast<uint8_t>(x * 255 / w);
        row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) & 0x3F) + y * 128 / h);
      }
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    std::atexit([] { std::filesystem::remove(photo_path()); });
    return file;
  }();
  return path;
}

const DecodedImage& photo() {
  static const DecodedImage image = *velmora::open_image(photo_path());
  return image;
}

void BM_DecodeJpeg(benchmark::State& state) {
  photo_path();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::open_image(photo_path()));
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_ReadOrientation(benchmark::State& state) {
  photo_path();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::read_orientation(photo_path()));
}
BENCHMARK(BM_ReadOrientation)->Unit(benchmark::kMillisecond);

void BM_TurnQuarter(benchmark::State& state) {
  photo();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::apply_orientation(photo(), 6));
}
BENCHMARK(BM_TurnQuarter)->Unit(benchmark::kMillisecond);

void BM_FitToWidth(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  photo();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::fit_to_width(photo(), width));
}
BENCHMARK(BM_FitToWidth)->Arg(400)->Arg(1400)->Unit(benchmark::kMillisecond);

void BM_FitToWidth16(benchmark::State& state) {
  static const DecodedImage wide = [] {
    DecodedImage image;
    image.width = photo().width;
    image.height = photo().height;
    image.layout = PixelLayout::Rgb16;
    image.samples16.assign(photo().samples8.begin(), photo().samples8.end());
    return image;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::fit_to_width(wide, 1400));
}
BENCHMARK(BM_FitToWidth16)->Unit(benchmark::kMillisecond);

void BM_SaveWebp(benchmark::State& state) {
  const DecodedImage fitted = velmora::fit_to_width(photo(), static_cast<uint32_t>(state.range(0)));
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("velmora-bench-" + std::to_string(::getpid()) + ".webp"))
                              .string();
  for (auto _ : state) benchmark::DoNotOptimize(velmora::save_webp(fitted, 80, out));
  std::filesystem::remove(out);
}
BENCHMARK(BM_SaveWebp)->Arg(400)->Arg(1400)->Unit(benchmark::kMillisecond);

// What the compression job does for one photo.
void BM_WholePhoto(benchmark::State& state) {
  photo_path();
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("velmora-bench-" + std::to_string(::getpid()))).string();
  for (auto _ : state) {
    auto upright = velmora::load_upright_image(photo_path());
    benchmark::DoNotOptimize(velmora::save_webp(velmora::fit_to_width(*upright, 400), 74, dir + "/t.webp"));
    benchmark::DoNotOptimize(velmora::save_webp(velmora::fit_to_width(*upright, 1400), 83, dir + "/v.webp"));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholePhoto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
