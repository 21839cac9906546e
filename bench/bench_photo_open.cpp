// Opening a photo of the job, to weigh what judging its path costs against the decode it comes
// before: the system's own open by path, and the walk name by name (with no denied place, and
// with the program's two) followed by the open of what it reached. The photo lies eight folders
// deep, once as a file and once behind a link in its album.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const velmora::DeniedPlaces kNone{};
const velmora::DeniedPlaces kProgram{{"/home/velmora/.local/share/velmora/webview", "/home/velmora/.cache/velmora/webview"}};

struct Photos {
  Photos() {
    std::string pattern = velmora::user_temp_dir() + "/velmora-bench-open-XXXXXX";
    root = ::mkdtemp(pattern.data());
    const fs::path album = fs::path(root) / "Weddings/2024/June/Smith/originals/Ceremony/First dance/Camera A";
    fs::create_directories(album);
    std::ofstream(album / "IMG_0001.jpg") << "photo";
    fs::create_symlink(album / "IMG_0001.jpg", album / "IMG_0002.jpg");
    file = (album / "IMG_0001.jpg").string();
    link = (album / "IMG_0002.jpg").string();
  }
  ~Photos() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string root, file, link;
};

const Photos& photos() {
  static const Photos instance;
  return instance;
}

const std::string& photo(const benchmark::State& state) { return state.range(0) ? photos().link : photos().file; }

void BM_OpenByPath(benchmark::State& state) {
  for (auto _ : state) {
    velmora::Result<velmora::Fd> file = velmora::open_path(photo(state), velmora::OpenMode::read);
    if (!file) state.SkipWithError("not opened");
  }
}

template <const velmora::DeniedPlaces& denied>
void BM_OpenWalked(benchmark::State& state) {
  for (auto _ : state) {
    velmora::Result<velmora::Fd> file = velmora::open_as_given(photo(state), velmora::OpenMode::read, denied);
    if (!file) state.SkipWithError("not opened");
  }
}

BENCHMARK(BM_OpenByPath)->ArgName("link")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_OpenWalked, kNone)->ArgName("link")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_OpenWalked, kProgram)->ArgName("link")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
