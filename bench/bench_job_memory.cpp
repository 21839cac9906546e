// Resident memory of one process across several compression jobs, as the program runs them one
// after another: before the first, right after each, and after a pause with nothing running.
//
//   bench_job_memory PHOTO_FOLDER [--jobs N] [--copies N] [--idle SECONDS]
//
// PHOTO_FOLDER: the JPEGs (*.jpg, *.jpeg) directly in it, linked (or copied) --copies times
//               (default 5) into a temporary originals folder; every job makes all of them anew.
// --jobs:       how many jobs (default 3); --idle: the pause after the last (default 15).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/compress/fixtures.h"
#include "compress/compress_job.h"
#include "host/dispatcher.h"

namespace {

namespace fs = std::filesystem;

double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class NoEvents : public velmora::EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

int usage(const char* self) {
  std::fprintf(stderr, "usage: %s PHOTO_FOLDER [--jobs N] [--copies N] [--idle SECONDS]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return usage(argv[0]);
  int jobs = 3, copies = 5, idle = 15;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--jobs")) {
      jobs = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--copies")) {
      copies = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--idle")) {
      idle = std::atoi(argv[i + 1]);
    } else {
      return usage(argv[0]);
    }
  }
  std::vector<fs::path> photos;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) photos.push_back(entry.path());
  }
  if (photos.empty()) return usage(argv[0]);
  velmora::fixtures::TempFolder originals;
  for (int copy = 0; copy < copies; ++copy) {
    for (const fs::path& photo : photos) {
      const fs::path target = fs::path(originals.path()) / ("Album" + std::to_string(copy)) / photo.filename();
      fs::create_directories(target.parent_path());
      std::error_code linked;
      fs::create_hard_link(photo, target, linked);
      if (linked) fs::copy_file(photo, target);
    }
  }
  std::printf("%zu photos a job; resident before the first job: %.0f MiB\n", photos.size() * copies, resident_mib());
  const std::string temp = originals.path() + "/__brindle_temp";
  for (int job = 1; job <= jobs; ++job) {
    fs::remove_all(temp);
    NoEvents events;
    const auto start = std::chrono::steady_clock::now();
    auto result = velmora::run_compress_job({originals.path(), 400, 74, 1400, 83}, events);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
      std::fprintf(stderr, "job failed: %s\n", result.error().c_str());
      return 1;
    }
    std::printf("after job %d (%.1f s): %.0f MiB\n", job, seconds, resident_mib());
  }
  std::this_thread::sleep_for(std::chrono::seconds(idle));
  std::printf("after %d s with nothing running: %.0f MiB\n", idle, resident_mib());
  return 0;
}
