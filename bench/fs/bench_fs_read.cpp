// The file service's read of one file of NUL bytes, as the page calls it: how long the calling
// (window's) thread is held, when the answer arrives and how large it is. Run it under
// /usr/bin/time -v for the peak memory:
//   bench_fs_read SIZE_MIB [read_text_file|read_file]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "shell/app_context.h"
#include "shell/services/fs_service.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::Answer;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SIZE_MIB [read_text_file|read_file]\n", argv[0]);
    return 2;
  }
  const size_t mib = std::strtoull(argv[1], nullptr, 10);
  const std::string command = argc > 2 ? argv[2] : "read_text_file";

  std::string folder = velmora::user_temp_dir() + "/velmora-bench-fs-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  const std::string path = folder + "/zeros.bin";
  {
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> zeros(1 << 20, '\0');
    for (size_t i = 0; i < mib; ++i) out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }

  using namespace velmora::shell;
  const auto context = create_app_context(builtin_embedded_files());
  FsService service(FileScope(context->file_scope, app_folders("io.velmora.desktopapp")), context->web_view_profile.denied());
  auto answered = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = answered->get_future();
  PluginRequest request{command, "plugin:fs|" + command, velmora::CommandArgs{false, {{"path", path}}},
                        [answered](Answer a) { answered->set_value(std::move(a)); }};

  const auto start = Clock::now();
  service.handle(request);
  const auto returned = Clock::now();
  const Answer got = answer.get();
  const auto done = Clock::now();
  std::filesystem::remove_all(folder);

  std::printf("%s of %zu MiB: calling thread held %.1f ms, answered after %.1f ms, %s, %zu characters\n",
              command.c_str(), mib, millis(returned - start), millis(done - start), got.ok ? "ok" : "failed",
              got.text.size());
  if (!got.ok) std::printf("  %s\n", got.text.c_str());
  return 0;
}
