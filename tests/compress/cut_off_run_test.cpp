// A compression run cut off at any moment (the window closed, the process killed) leaves only
// complete files at the output names: every thumbnail and view present is a whole WebP file,
// and the next run finishes the job.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compress/temp_folder_commands.h"
#include "fixtures.h"
#include "host/json.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Starts the test tool on compress_event, waits for `events` progress lines and `delay` more,
// then kills it. With a file size limit the first file that grows past the limit stops part-way
// through its write, which fails, and the job ends there by itself.
void run_and_kill(const std::string& folder, int events, std::chrono::microseconds delay, rlim_t file_size_limit = RLIM_INFINITY) {
  const std::string tool = std::getenv("VELMORA_INVOKE");
  const std::string args = Json{{"folder", folder}, {"thumbW", 120}, {"thumbQ", 74}, {"viewW", 700}, {"viewQ", 83}}.dump();
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(err[1], 2);
    ::close(err[0]);
    ::close(err[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const rlimit limit{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execl(tool.c_str(), tool.c_str(), "compress_event", args.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  int seen = 0;
  char c;
  while (seen < events && ::read(err[0], &c, 1) == 1) {
    if (c == '\n') ++seen;
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(err[0]);
}

std::vector<std::string> present_outputs(const std::string& temp) {
  std::vector<std::string> outputs;
  if (!fs::exists(temp)) return outputs;
  for (const auto& entry : fs::recursive_directory_iterator(temp)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("_thumb.webp") || name.ends_with("_view.webp")) outputs.push_back(entry.path().string());
  }
  return outputs;
}

TEST(CutOffRun, EveryOutputPresentIsACompleteWebp) {
  if (!std::getenv("VELMORA_INVOKE")) GTEST_SKIP() << "VELMORA_INVOKE is not set (run through ctest)";
  fixtures::TempFolder tmp;
  constexpr int kPhotos = 8;
  for (int i = 0; i < kPhotos; ++i) fixtures::write_photo_like_jpeg(tmp / ("A/p" + std::to_string(i) + ".jpg"), 1600, 1200, {}, static_cast<uint32_t>(i));
  const std::string temp = tmp / "__brindle_temp";

  // Killed before any photo, right after one, and at moments inside the following photos.
  const struct {
    int events;
    int delay_us;
    rlim_t file_size_limit = RLIM_INFINITY;
  } cuts[] = {{kPhotos + 1, 0, 150},   // stopped inside the first thumbnail's write (about 300 bytes)
              {kPhotos + 1, 0, 2000},  // inside the first view's write (about 4 KB)
              {0, 0},        {0, 20000}, {1, 0}, {1, 7000}, {2, 15000}, {3, 30000}, {4, 2000}, {5, 45000}};
  for (const auto& cut : cuts) {
    run_and_kill(tmp.path(), cut.events, std::chrono::microseconds(cut.delay_us), cut.file_size_limit);
    for (const std::string& path : present_outputs(temp)) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
      EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(path)) << "cut after " << cut.events << " events + "
                                                            << cut.delay_us << " us: " << path;
    }
    for (const std::string& rel : list_temp_previews(tmp.path(), DeniedPlaces{})) {
      if (rel != "_dims.json") EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(temp + "/" + rel)) << rel;
    }
  }
  // The next run completes the job from what the cut-off runs left.
  run_and_kill(tmp.path(), kPhotos + 1, std::chrono::microseconds(0));
  EXPECT_EQ(present_outputs(temp).size(), 2u * kPhotos);
  for (const std::string& path : present_outputs(temp)) EXPECT_TRUE(fixtures::is_single_lossy_vp8_webp(path)) << path;
}

}  // namespace
}  // namespace velmora
