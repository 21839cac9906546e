// A client report of 100,000 rows against an originals folder of 20 albums where half of the
// reported photos exist:
// reading the report, and the move preview, each as the page calls them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/dispatcher.h"
#include "platform/temp_dir.h"
#include "report/moves.h"
#include "report/report_reader.h"

namespace {

namespace fs = std::filesystem;
using velmora::Json;

constexpr int kRows = 100000;
constexpr int kAlbums = 20;

// As the program runs the commands: never into a web view profile's two halves (folders that
// need not exist).
const velmora::DeniedPlaces kDenied{{"/home/velmora/.local/share/velmora/webview", "/home/velmora/.cache/velmora/webview"}};

class NoEvents : public velmora::EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

struct Fixture {
  Fixture() {
    std::string pattern = velmora::user_temp_dir() + "/velmora-bench-report-XXXXXX";
    root = ::mkdtemp(pattern.data());
    originals = root / "originals";
    std::ofstream report(root / "report.csv", std::ios::binary);
    report << "album,path,filename\r\n";
    for (int i = 0; i < kRows; ++i) {
      const std::string album = "Album " + std::to_string((i / 2) % kAlbums);
      const std::string name = "IMG_" + std::to_string(100000 + i);
      report << (i % 7 == 0 ? "\"" + album + "\"" : album) << "," << album << "\\" << name << ".jpg,"
             << name << ".jpg\r\n";
      if (i % 2 == 0) {
        fs::create_directories(originals / album);
        const int fd = ::open((originals / album / (name + ".jpg")).c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
      }
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root, originals;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

velmora::Answer call(const std::string& command, Json args) {
  velmora::CommandTable table;
  velmora::register_report_commands(table, kDenied);
  velmora::Answer answer;
  velmora::CommandRequest request;
  request.name = command;
  request.args.value = std::move(args);
  request.events = std::make_shared<NoEvents>();
  request.respond = [&](velmora::Answer a) { answer = std::move(a); };
  table.dispatch(std::move(request));
  return answer;
}

void BM_ParseReport(benchmark::State& state) {
  const std::string path = (fixture().root / "report.csv").string();
  for (auto _ : state) {
    auto entries = velmora::report::parse_report(path, kDenied);
    if (!entries || entries->size() != kRows) state.SkipWithError("report not read");
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PreviewMove(benchmark::State& state) {
  auto entries = velmora::report::parse_report((fixture().root / "report.csv").string(), kDenied);
  for (auto _ : state) {
    auto preview = velmora::report::preview_move(fixture().originals.string(), *entries, kDenied);
    if (!preview || preview->total_found != kRows / 2) state.SkipWithError("wrong preview");
    benchmark::DoNotOptimize(preview);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Both commands with their JSON answers and arguments, as the Extract Deleted screen runs them.
void BM_ParseAndPreviewCommands(benchmark::State& state) {
  const std::string path = (fixture().root / "report.csv").string();
  for (auto _ : state) {
    const velmora::Answer entries = call("parse_report", {{"reportPath", path}});
    // The page hands the list back; the bridge parses it into the argument tree.
    Json args = Json::object();
    args["folder"] = fixture().originals.string();
    args["entries"] = Json::parse(entries.text);
    const velmora::Answer preview = call("preview_move", std::move(args));
    if (!entries.ok || !preview.ok) state.SkipWithError("command failed");
    benchmark::DoNotOptimize(preview);
  }
}

BENCHMARK(BM_ParseReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndPreviewCommands)->Unit(benchmark::kMillisecond);

}  // namespace


namespace {

// The answer text of the reader, and the page's list read back as the argument.
void BM_EntriesJson(benchmark::State& state) {
  auto entries = velmora::report::parse_report((fixture().root / "report.csv").string(), kDenied);
  for (auto _ : state) benchmark::DoNotOptimize(velmora::report::entries_json(*entries));
}
void BM_EntriesArgument(benchmark::State& state) {
  auto entries = velmora::report::parse_report((fixture().root / "report.csv").string(), kDenied);
  const std::string text = velmora::report::entries_json(*entries);
  for (auto _ : state) {
    Json parsed = Json::parse(text);
    benchmark::DoNotOptimize(velmora::report::deserialize_entries(parsed));
  }
}
BENCHMARK(BM_EntriesJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntriesArgument)->Unit(benchmark::kMillisecond);
}
BENCHMARK_MAIN();
