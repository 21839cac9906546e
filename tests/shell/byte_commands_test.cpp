// read_bytes and write_bytes through the bridge, as the window makes them: the window's thread
// only hands them on (their bodies unread), and their answers come back through the main loop
// while the window answers other calls.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/byte_array_json.h"
#include "host/dispatcher.h"
#include "host/json_body.h"
#include "main_thread.h"
#include "shell/bridge.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

using testing::read_file;
using testing::write_file;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Bytes of every value in a mixed order, as a WebP file holds them, past one read piece.
std::string mixed_bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 1;
  for (char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string array_text(const std::string& bytes) {
  return byte_array_json_plain(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class ByteCommands : public testing::MainThreadTest {
 protected:
  // A call through the bridge with its body text, answered into `given` as the window's reply
  // would be: the answer, and the thread it was given on.
  void call(const std::string& label, const std::string& name, std::string body) {
    const uint64_t id = replies.add([this, label](Answer answer) {
      order.push_back(label);
      given_on.push_back(std::this_thread::get_id());
      given.emplace(label, std::move(answer));
    });
    bridge.handle(RawCall{kKey, name, std::move(body), false}, CallOrigin{"main", true},
                  main_loop_responder(replies, id), nullptr);
  }

  testing::TempFolder dir;
  GrantTable grants = GrantTable::from_json(Json::parse(R"({
    "grant": {"windows": ["main"], "origin": "local"}, "commands": {}})"));
  // The program's own command table, as the window's bridge is given it.
  std::shared_ptr<const CommandTable> table = std::make_shared<const CommandTable>(make_command_table(DeniedPlaces{}));
  Bridge bridge{kKey, grants,
                {[table = table](CommandRequest request) { return table->dispatch(std::move(request)); },
                 [table = table](std::string_view name) { return table->runs_on_worker(name); }},
                [](const std::string&) {}};
  PendingReplies replies;
  std::vector<std::string> order;
  std::vector<std::thread::id> given_on;
  std::map<std::string, Answer> given;
};

// While a read of a file and writes of a byte array are still unanswered, a command of the
// window's own thread is answered at once; the others come later through the main loop, with
// their whole answers, a body that is no JSON refused as before.
TEST_F(ByteCommands, TheWindowAnswersWhileReadsAndWritesRun) {
  const std::string content = mixed_bytes(3 * (size_t{1} << 20) + 7);
  write_file(dir / "view.webp", content);
  const std::string written = mixed_bytes(2 * (size_t{1} << 20) + 3);
  const struct {
    const char* label;
    const char* command;
    std::string body;
    bool ok;
    std::string answer;
  } cases[] = {
      {"read", "read_bytes", Json{{"path", dir / "view.webp"}}.dump(), true, array_text(content)},
      {"read missing", "read_bytes", Json{{"path", dir / "missing.webp"}}.dump(), false,
       "read " + (dir / "missing.webp") + ": No such file or directory (os error 2)"},
      {"write", "write_bytes", "{\"path\":" + Json(dir / "report.pdf").dump() + ",\"bytes\":" + array_text(written) + "}",
       true, "null"},
      {"write not JSON", "write_bytes", "{\"path\":" + Json(dir / "x.pdf").dump() + ",\"bytes\":[1,2", false,
       invalid_body_text("write_bytes")},
      {"write bad element", "write_bytes", "{\"path\":" + Json(dir / "y.pdf").dump() + ",\"bytes\":[1,256]}", false,
       "invalid args `bytes` for command `write_bytes`: invalid value: integer `256`, expected u8"},
  };
  for (const auto& c : cases) {
    call(c.label, c.command, c.body);
    EXPECT_TRUE(given.empty()) << c.label << ": answered on the window's thread";
  }
  call("log", "debug_log", Json{{"folder", dir.path().string()}, {"line", "meanwhile"}}.dump());
  EXPECT_EQ(order, std::vector<std::string>{"log"}) << "the window's own command waited";

  run_until([&] { return given.size() == std::size(cases) + 1; });
  ASSERT_EQ(given.size(), std::size(cases) + 1);
  for (const auto& c : cases) {
    const Answer& answer = given[c.label];
    EXPECT_EQ(answer.ok, c.ok) << c.label;
    EXPECT_TRUE(answer.text == c.answer) << c.label << ": " << answer.text.substr(0, 200);
    EXPECT_EQ(answer.byte_array, c.ok && std::string(c.command) == "read_bytes") << c.label;
  }
  EXPECT_TRUE(read_file(dir / "report.pdf") == written);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "y.pdf"));
  EXPECT_EQ(read_file(dir / "brindle-debug.log"), "meanwhile\n");
  for (const auto& on : given_on) EXPECT_EQ(on, std::this_thread::get_id());
  EXPECT_EQ(replies.size(), 0u);
}

}  // namespace
}  // namespace velmora::shell
