// The file-system service with special files, large files, and the window's thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "bounded_call.h"
#include "folder_snapshot.h"
#include "fs_call.h"
#include "host/byte_array_json.h"
#include "host/file_answer.h"
#include "main_thread.h"
#include "platform/utf8.h"
#include "shell/bridge.h"
#include "shell/json_text.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

namespace fs = std::filesystem;
using testing::builtin_patterns;
using testing::fs_call;

struct ServiceFixture {
  testing::TempFolder root;
  std::string files = root / "files";
  FsService service{FileScope(builtin_patterns(), AppFolders{root / "config", root / "data", root / "data",
                                                             root / "cache", root / "data/logs"}),
                    DeniedPlaces{}};
  ServiceFixture() { fs::create_directories(files); }
};

// A FIFO, with or without its reader, and a device are never written: write_file answers at
// once, nothing reaches the FIFO, and nothing is made or changed beside it.
TEST(FsService, WriteFileRefusesFifosAndDevicesAtOnce) {
  ServiceFixture f;
  const std::string pipe = f.files + "/pipe", read_pipe = f.files + "/read pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(read_pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", f.files + "/to-zero");
  const test_files::FifoReader reader(read_pipe);
  ASSERT_TRUE(reader.open());
  const auto before = test_files::snapshot(f.root.path());
  for (const std::string& path : {pipe, read_pipe, f.files + "/to-zero", std::string("/dev/null"), std::string("/dev/full")}) {
    const auto answer = test_files::call_within_deadline(
        [&] { return fs_call(f.service, "write_file", {{"path", path}, {"data", {1, 2}}}); }, {pipe});
    if (!answer) {
      ADD_FAILURE() << path << ": blocked";
      continue;
    }
    EXPECT_FALSE(answer->ok) << path;
    EXPECT_EQ(answer->text, "write " + path + ": Not a regular file") << path;
  }
  EXPECT_EQ(reader.received(), "");
  EXPECT_EQ(test_files::snapshot(f.root.path()), before);
}

void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file of `size` bytes that holds no data on disk: it reads as NUL bytes.
void write_hole(const std::string& path, off_t size) {
  std::ofstream(path, std::ios::binary).close();
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// Under the bound both reads answer the whole file exactly as the tree writer writes it (NUL
// bytes escaped, invalid UTF-8 as U+FFFD); past it, the too-large text, also when only the
// escapes carry the text past the bound.
TEST(FsService, ReadsAnswerWholeFilesUpToTheBound) {
  ServiceFixture f;
  const std::string mixed = std::string("hi\0\x01\"\\\x7f", 7) + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" +
                            "\x80\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82" + "end\xF0\x9F\x98";
  write_bytes(f.files + "/mixed", mixed);
  const std::string zeros(3 * (size_t{1} << 20) + 5, '\0');
  write_bytes(f.files + "/zeros", zeros);
  // Its size passes the first look; its escapes (six characters a NUL) carry it past the bound.
  write_hole(f.files + "/escapes past the bound", static_cast<off_t>(kMaxAnswerText / 6 + 1));
  write_hole(f.files + "/text past the bound", static_cast<off_t>(kMaxAnswerText - 1));
  write_hole(f.files + "/array past the bound", static_cast<off_t>(kMaxAnswerText / 2));

  const auto text_of = [](const std::string& bytes) { return json_text(Json(to_valid_utf8(bytes))); };
  const auto array_of = [](const std::string& bytes) {
    return byte_array_json_plain(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  const std::string too_large = ": " + answer_too_large_text(kMaxAnswerText);
  const struct {
    const char* command;
    std::string name;
    bool ok;
    std::string answer;
  } cases[] = {
      {"read_text_file", "mixed", true, text_of(mixed)},
      {"read_file", "mixed", true, array_of(mixed)},
      {"read_text_file", "zeros", true, text_of(zeros)},
      {"read_file", "zeros", true, array_of(zeros)},
      {"read_text_file", "escapes past the bound", false, "read " + f.files + "/escapes past the bound" + too_large},
      {"read_text_file", "text past the bound", false, "read " + f.files + "/text past the bound" + too_large},
      {"read_file", "array past the bound", false, "read " + f.files + "/array past the bound" + too_large},
  };
  for (const auto& c : cases) {
    const Answer answer = fs_call(f.service, c.command, {{"path", f.files + "/" + c.name}});
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.name;
    EXPECT_TRUE(answer.text == c.answer) << c.command << " " << c.name << ": " << answer.text.substr(0, 200);
  }
  EXPECT_EQ(answer_too_large_text(kMaxAnswerText), "File too large: its answer would exceed 64 MiB");
}

class WindowThread : public testing::MainThreadTest {
 protected:
  // A call through the bridge, answered into `given` as the window's reply would be.
  void call(const std::string& name, const Json& args) {
    const uint64_t id = replies.add([this, name](const Answer& answer) {
      given.push_back(name + " " + answer.text);
      given_on.push_back(std::this_thread::get_id());
    });
    bridge.handle(RawCall{kKey, name, args.dump(), false}, CallOrigin{"main", true},
                  main_loop_responder(replies, id), nullptr);
  }

  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
  ServiceFixture f;
  GrantTable grants = GrantTable::from_json(Json::parse(R"({
    "grant": {"windows": ["main"], "origin": "local"},
    "commands": {"fs": ["read_text_file", "read_file", "exists"]}})"));
  Bridge bridge{kKey, grants, {[](CommandRequest) { return false; }}, [](const std::string&) {}};
  PendingReplies replies;
  std::vector<std::string> given;
  std::vector<std::thread::id> given_on;
};

// The window's thread only hands a read on: its answer comes later, through the main loop,
// while the other calls of the page are answered meanwhile.
TEST_F(WindowThread, ReadsAnswerThroughTheMainLoopWhileOtherCallsGoOn) {
  bridge.add_service(f.service);
  write_bytes(f.files + "/notes.txt", "hi");
  call("plugin:fs|read_text_file", {{"path", f.files + "/notes.txt"}});
  call("plugin:fs|read_file", {{"path", f.files + "/notes.txt"}});
  EXPECT_TRUE(given.empty()) << "read on the window's thread: " << given.front();
  call("plugin:fs|exists", {{"path", f.files + "/notes.txt"}});
  EXPECT_EQ(given, std::vector<std::string>{"plugin:fs|exists true"});

  run_until([&] { return given.size() == 3; });
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0], "plugin:fs|exists true");
  EXPECT_EQ(std::set<std::string>(given.begin() + 1, given.end()),
            (std::set<std::string>{"plugin:fs|read_text_file \"hi\"", "plugin:fs|read_file [104,105]"}));
  for (const auto& on : given_on) EXPECT_EQ(on, std::this_thread::get_id());
  EXPECT_EQ(replies.size(), 0u);
}

}  // namespace
}  // namespace velmora::shell
