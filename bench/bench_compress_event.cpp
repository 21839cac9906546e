// Compression of a folder of large photographic JPEGs through the compress_event command:
// photos per second, where the time goes (decode, resize, encode), and peak resident memory.
//
//   bench_compress_event [--photos N] [--split N]
//
// --photos: how many 6000x4000 JPEGs (quality 92, every third stored turned with EXIF
//           orientation 6) to make and compress (default 12).
// --split:  how many of them to time stage by stage afterwards (default 4).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#include "../tests/compress/fixtures.h"
#include "compress/image_pipeline.h"
#include "compress/scan.h"
#include "host/dispatcher.h"
#include "host/json.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::Json;

constexpr uint32_t kWidth = 6000, kHeight = 4000;
constexpr uint32_t kThumbW = 400, kViewW = 1400;
constexpr float kThumbQ = 74, kViewQ = 83;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

class CountingSink : public velmora::EventSink {
 public:
  void emit(const std::string&, const std::string&) override { ++events; }
  std::atomic<int> events{0};
};

// One compress_event call through the program's command table; gives the answer.
velmora::Answer compress_event(const velmora::CommandTable& table, const std::string& folder, CountingSink& sink) {
  auto answered = std::make_shared<std::promise<velmora::Answer>>();
  auto result = answered->get_future();
  velmora::CommandRequest request;
  request.name = "compress_event";
  request.args.value =
      Json{{"folder", folder}, {"thumbW", kThumbW}, {"thumbQ", kThumbQ}, {"viewW", kViewW}, {"viewQ", kViewQ}};
  request.events = std::shared_ptr<velmora::EventSink>(&sink, [](velmora::EventSink*) {});
  request.respond = [answered](velmora::Answer answer) { answered->set_value(std::move(answer)); };
  table.dispatch(std::move(request));
  return result.get();
}

struct StageTimes {
  double decode = 0, resize = 0, encode = 0;
};

// The job's stages, timed one by one on the same photos (the job itself carries no timers).
bool time_stages(const std::vector<velmora::ImageItem>& items, size_t count, const std::string& out_folder,
                 StageTimes& times) {
  for (size_t i = 0; i < count && i < items.size(); ++i) {
    auto start = Clock::now();
    auto upright = velmora::load_upright_image(items[i].path);
    if (!upright) {
      std::fprintf(stderr, "decode failed: %s\n", upright.error().c_str());
      return false;
    }
    times.decode += seconds_since(start);

    start = Clock::now();
    const velmora::DecodedImage thumb = velmora::fit_to_width(*upright, kThumbW);
    const velmora::DecodedImage view = velmora::fit_to_width(*upright, kViewW);
    times.resize += seconds_since(start);

    start = Clock::now();
    const std::string stem = out_folder + "/" + std::to_string(i);
    auto a = velmora::save_webp(thumb, kThumbQ, stem + "_thumb.webp");
    auto b = velmora::save_webp(view, kViewQ, stem + "_view.webp");
    times.encode += seconds_since(start);
    if (!a || !b) {
      std::fprintf(stderr, "encode failed: %s\n", (!a ? a.error() : b.error()).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t photos = 12, split = 4;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) {
      photos = std::strtoul(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--split") && i + 1 < argc) {
      split = std::strtoul(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--photos N] [--split N]\n", argv[0]);
      return 2;
    }
  }

  velmora::fixtures::TempFolder originals;
  auto start = Clock::now();
  for (size_t i = 0; i < photos; ++i) {
    velmora::fixtures::JpegOptions options{.quality = 92};
    if (i % 3 == 2) options.orientation = 6;
    const std::string path = originals / ((i % 2 ? "Ceremony/" : "Reception/") + std::string("IMG_") +
                                          std::to_string(1000 + i) + ".jpg");
    velmora::fixtures::write_photo_like_jpeg(path, kWidth, kHeight, options, static_cast<uint32_t>(i + 1));
  }
  std::printf("made %zu photos of %ux%u in %.1f s\n", photos, kWidth, kHeight, seconds_since(start));
  const double rss_before = peak_rss_mib();

  const velmora::CommandTable table = velmora::make_command_table();
  CountingSink sink;
  start = Clock::now();
  const velmora::Answer answer = compress_event(table, originals.path(), sink);
  const double job_seconds = seconds_since(start);
  if (!answer.ok) {
    std::fprintf(stderr, "compress_event failed: %s\n", answer.text.c_str());
    return 1;
  }
  const double rss_after_job = peak_rss_mib();
  std::printf("compress_event: %zu photos in %.2f s = %.2f photos/s (%d events)\n", photos, job_seconds,
              photos / job_seconds, sink.events.load());
  std::printf("peak resident memory: %.0f MiB after making the photos, %.0f MiB after the job\n", rss_before,
              rss_after_job);

  start = Clock::now();
  CountingSink resume_sink;
  const velmora::Answer again = compress_event(table, originals.path(), resume_sink);
  std::printf("second run over the complete temp folder: %.3f s (%s)\n", seconds_since(start),
              again.text == answer.text ? "same answer" : "DIFFERENT ANSWER");

  if (split > 0) {
    velmora::fixtures::TempFolder out;
    StageTimes times;
    const auto items = velmora::scan_images(originals.path());
    const size_t n = std::min(split, items.size());
    if (!time_stages(items, n, out.path(), times)) return 1;
    const double sum = times.decode + times.resize + times.encode;
    std::printf("stages over %zu photos, per photo: decode %.0f ms (%.0f%%), resize both %.0f ms (%.0f%%), "
                "encode both %.0f ms (%.0f%%)\n",
                n, 1000 * times.decode / n, 100 * times.decode / sum, 1000 * times.resize / n,
                100 * times.resize / sum, 1000 * times.encode / n, 100 * times.encode / sum);
    std::printf("resizing both sizes %s decoding\n", times.resize < times.decode ? "costs less than" : "costs MORE than");
  }
  return 0;
}
