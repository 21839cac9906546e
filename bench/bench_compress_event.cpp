// Compression of a folder of real photos (e.g. the benchmark kit's 24-megapixel set), as the
// compression job runs it: photos per second on one core and on all cores, where one core's
// time goes (decode, resize and turn, encode, write), peak resident memory, and how long the
// window's thread waits for a command's answer while the all-core job runs.
//
//   bench_compress_event PHOTO_FOLDER [--split N]
//
// PHOTO_FOLDER: the JPEGs (*.jpg, *.jpeg) directly in it are linked (or copied) into a
//               temporary originals folder, alternately into two albums.
// --split:      how many of them to time stage by stage (default: all).
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/compress/fixtures.h"
#include "compress/compress_job.h"
#include "compress/job_allocator.h"
#include "compress/memory_budget.h"
#include "compress/photo_makers.h"
#include "compress/photo_workspace.h"
#include "host/given_paths.h"
#include "compress/scan.h"
#include "host/dispatcher.h"
#include "host/json.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr uint32_t kThumbW = 400, kViewW = 1400;
constexpr float kThumbQ = 74, kViewQ = 83;

// As the program runs the job: no photo's path may lead into a web view profile's two halves
// (here folders that need not exist; every name of every photo path is held against them).
const velmora::DeniedPlaces kDenied{{"/home/velmora/.local/share/velmora/webview", "/home/velmora/.cache/velmora/webview"}};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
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

struct JobTiming {
  double seconds = 0;
  bool ok = false;
  std::string text;
  int events = 0;
  uint32_t in_flight = 0;
  uint64_t budget = 0, peak_reserved = 0, largest_need = 0;  // of the job's memory budget
};

// One job on a thread of its own; `one_cpu` pins that thread (and so the job's sizing) to
// the last processor this process may use.
JobTiming run_job(const std::string& folder, bool one_cpu) {
  JobTiming timing;
  std::thread job([&] {
    if (one_cpu) {
      cpu_set_t set;
      CPU_ZERO(&set);
      sched_getaffinity(0, sizeof set, &set);
      int last = 0;
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) last = cpu;
      }
      CPU_ZERO(&set);
      CPU_SET(last, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    timing.in_flight = velmora::photos_in_flight_here();
    CountingSink sink;
    velmora::MemoryBudget budget(velmora::job_memory_budget_here());
    const auto start = Clock::now();
    auto result =
        velmora::run_compress_job({folder, kThumbW, kThumbQ, kViewW, kViewQ, kDenied}, sink, timing.in_flight, budget);
    timing.seconds = seconds_since(start);
    timing.ok = static_cast<bool>(result);
    timing.text = result ? velmora::compress_result_json(*result).dump() : result.error();
    timing.events = sink.events.load();
    timing.budget = budget.limit();
    timing.peak_reserved = budget.peak();
    timing.largest_need = budget.largest_need();
  });
  job.join();
  return timing;
}

// The window's thread meanwhile: a quick command every 20 ms, answered on this thread.
struct Responsiveness {
  int calls = 0;
  double worst_ms = 0;
};

Responsiveness answer_commands_while(const velmora::CommandTable& table, const std::string& folder,
                                     const std::atomic<bool>& running) {
  Responsiveness seen;
  while (running.load()) {
    velmora::CommandRequest request;
    request.name = "list_temp_previews";
    request.args.value = velmora::Json{{"folder", folder}};
    request.events = std::make_shared<CountingSink>();
    const auto start = Clock::now();
    request.respond = [](velmora::Answer) {};
    table.dispatch(std::move(request));
    seen.worst_ms = std::max(seen.worst_ms, 1000 * seconds_since(start));
    ++seen.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return seen;
}

struct StageTimes {
  double decode = 0, resize = 0, encode = 0, write = 0;
};

// One core's stages, timed one by one over the same photos with the job's own steps.
bool time_stages(const std::vector<velmora::ImageItem>& items, size_t count, const std::string& out_folder,
                 StageTimes& times) {
  velmora::Result<velmora::Fd> out = velmora::open_path(out_folder, velmora::OpenMode::folder);
  if (!out) return false;
  velmora::JobAllocatorSettings allocator;  // as in a job
  velmora::PhotoWorkspace ws;
  for (size_t i = 0; i < count && i < items.size(); ++i) {
    auto start = Clock::now();
    velmora::WalkedPath walked = velmora::walk_as_given(items[i].path, velmora::PathEnd::follow, kDenied);
    auto orientation = velmora::load_walked_photo(items[i].path, walked, ws);
    if (!orientation) {
      std::fprintf(stderr, "decode failed: %s\n", orientation.error().c_str());
      return false;
    }
    times.decode += seconds_since(start);
    const std::string stem = std::to_string(i);
    const std::pair<uint32_t, float> sizes[] = {{kThumbW, kThumbQ}, {kViewW, kViewQ}};
    for (const auto& [width, quality] : sizes) {
      start = Clock::now();
      const velmora::DecodedImage& image = velmora::fit_upright(ws, *orientation, {velmora::FitRule::Kind::width, width});
      times.resize += seconds_since(start);
      start = Clock::now();
      auto bytes = velmora::encode_photo_webp(image, quality, ws);
      times.encode += seconds_since(start);
      if (!bytes) {
        std::fprintf(stderr, "encode failed: %s\n", bytes.error().c_str());
        return false;
      }
      start = Clock::now();
      // As the job writes: a fresh file renamed into place.
      auto written = velmora::replace_file(*out, stem + "_" + std::to_string(width) + ".webp", *bytes);
      times.write += seconds_since(start);
      if (!written) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s PHOTO_FOLDER [--split N]\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1];
  size_t split = SIZE_MAX;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--split") && i + 1 < argc) {
      split = std::strtoul(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s PHOTO_FOLDER [--split N]\n", argv[0]);
      return 2;
    }
  }

  velmora::fixtures::TempFolder originals;
  std::vector<fs::path> photos;
  std::error_code listed;
  for (const auto& entry : fs::directory_iterator(source, listed)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) photos.push_back(entry.path());
  }
  std::sort(photos.begin(), photos.end());
  if (photos.empty()) {
    std::fprintf(stderr, "no JPEGs in %s\n", source.c_str());
    return 2;
  }
  for (size_t i = 0; i < photos.size(); ++i) {
    const fs::path target = fs::path(originals.path()) / (i % 2 ? "Ceremony" : "Reception") / photos[i].filename();
    fs::create_directories(target.parent_path());
    std::error_code linked;
    fs::create_hard_link(photos[i], target, linked);
    if (linked) fs::copy_file(photos[i], target);
  }
  const size_t n = photos.size();
  std::printf("%zu photos from %s; load average %.2f\n", n, source.c_str(), [] {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
  }());

  const long faults_before = minor_faults();
  const JobTiming one = run_job(originals.path(), true);
  const long faults_one = minor_faults() - faults_before;
  if (!one.ok) {
    std::fprintf(stderr, "compress job failed: %s\n", one.text.c_str());
    return 1;
  }
  const double rss_one = peak_rss_mib();
  std::printf("one core:  %.2f s = %.2f photos/s (%u in flight, %d events), peak resident %.0f MiB, "
              "%.0f page faults a photo\n",
              one.seconds, n / one.seconds, one.in_flight, one.events, rss_one, double(faults_one) / n);
  const std::string first_files = originals.path() + "/one-core";
  fs::rename(originals.path() + "/__brindle_temp", first_files);

  const velmora::CommandTable table = velmora::make_command_table(kDenied);
  std::atomic<bool> running{true};
  JobTiming all;
  std::thread job([&] {
    all = run_job(originals.path(), false);
    running = false;
  });
  const Responsiveness window = answer_commands_while(table, originals.path(), running);
  job.join();
  if (!all.ok) {
    std::fprintf(stderr, "compress job failed: %s\n", all.text.c_str());
    return 1;
  }
  std::printf("all cores: %.2f s = %.2f photos/s (%u in flight, %d events), peak resident %.0f MiB; "
              "%.2fx one core\n",
              all.seconds, n / all.seconds, all.in_flight, all.events, peak_rss_mib(), one.seconds / all.seconds);
  std::printf("window's thread during the all-core job: %d commands, slowest answer %.1f ms\n", window.calls,
              window.worst_ms);
  std::printf("memory budget of the all-core job: %.0f MiB, at most %.0f MiB reserved, %.0f MiB the most a photo asked\n",
              all.budget / 1048576.0, all.peak_reserved / 1048576.0, all.largest_need / 1048576.0);
  const int differ = std::system(("diff -r -q '" + first_files + "' '" + originals.path() + "/__brindle_temp' >/dev/null").c_str());
  std::printf("files of the one-core and all-core runs: %s; answers %s\n", differ == 0 ? "identical" : "DIFFERENT",
              one.text == all.text ? "identical" : "DIFFERENT");

  const auto resume_start = Clock::now();
  const JobTiming again = run_job(originals.path(), false);
  std::printf("second run over the complete temp folder: %.3f s (%s)\n", seconds_since(resume_start),
              again.text == all.text ? "same answer" : "DIFFERENT ANSWER");

  if (split > 0) {
    velmora::fixtures::TempFolder out;
    StageTimes times;
    const auto items = velmora::scan_images(originals.path(), kDenied);
    const size_t count = std::min(split, items.size());
    if (!time_stages(items, count, out.path(), times)) return 1;
    const double sum = times.decode + times.resize + times.encode + times.write;
    std::printf("one core per photo over %zu photos: decode %.0f ms (%.0f%%), resize and turn both %.0f ms (%.0f%%), "
                "encode both %.0f ms (%.0f%%), write both %.1f ms; total %.0f ms\n",
                count, 1000 * times.decode / count, 100 * times.decode / sum, 1000 * times.resize / count,
                100 * times.resize / sum, 1000 * times.encode / count, 100 * times.encode / sum,
                1000 * times.write / count, 1000 * sum / count);
  }
  return 0;
}
