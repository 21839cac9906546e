// Byte arrays as the bridge carries them, for 1 MiB and 64 MiB of bytes: the read_bytes
// answer writer and the write_bytes argument reader, in bytes of JSON text per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "host/byte_array_json.h"
#include "host/args.h"
#include "host/json.h"
#include "host/json_body.h"

namespace {

// A WebP's bytes look random: most numbers have three digits.
std::vector<uint8_t> photo_like_bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  std::mt19937 random(3);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void BM_AnswerWriter(benchmark::State& state) {
  const auto bytes = photo_like_bytes(static_cast<size_t>(state.range(0)));
  size_t text_size = 0;
  for (auto _ : state) {
    std::string text = velmora::byte_array_json(bytes.data(), bytes.size());
    text_size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_size));
}

void BM_ArgumentReader(benchmark::State& state) {
  const auto bytes = photo_like_bytes(static_cast<size_t>(state.range(0)));
  const std::string text = velmora::byte_array_json(bytes.data(), bytes.size());
  for (auto _ : state) {
    auto read = velmora::read_byte_array_text(text);
    if (!read || read->size() != bytes.size()) state.SkipWithError("bytes not read back");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The whole way of a write_bytes body before the file is written: the bridge's reading of
// the body, checked as it is read, then the command's reading of both arguments.
void BM_WriteBytesBody(benchmark::State& state) {
  const auto bytes = photo_like_bytes(static_cast<size_t>(state.range(0)));
  const std::string text =
      R"({"path":"/tmp/x.webp","bytes":)" + velmora::byte_array_json(bytes.data(), bytes.size()) + "}";
  for (auto _ : state) {
    velmora::ReadBody body = velmora::read_command_body(text);
    if (body.check != velmora::BodyCheck::json) state.SkipWithError("not JSON");
    auto path = velmora::read_text_arg(body.args, "write_bytes", "path");
    auto read = velmora::take_byte_array_arg(body.args, "write_bytes", "bytes");
    if (!path || !read || read->size() != bytes.size()) state.SkipWithError("bytes not read back");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// What reading the body as a JSON tree cost, for comparison (1 MiB only: 64 MiB takes minutes).
void BM_ArgumentTreeReader(benchmark::State& state) {
  const auto bytes = photo_like_bytes(static_cast<size_t>(state.range(0)));
  const std::string text = velmora::byte_array_json(bytes.data(), bytes.size());
  for (auto _ : state) {
    velmora::Json tree = velmora::Json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

constexpr int64_t kMiB = 1 << 20;
BENCHMARK(BM_AnswerWriter)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgumentReader)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytesBody)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArgumentTreeReader)->Arg(kMiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
