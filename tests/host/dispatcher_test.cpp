// Name matching, the one-answer rule, and asynchronous answers from another thread.
#include "host/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "host/args.h"
#include "host_test_support.h"

namespace velmora {
namespace {

using testing::call_host;

class NoEvents : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

// A request whose answers land in a promise; counts them to catch double answers.
struct Recorded {
  std::promise<std::pair<Answer, std::thread::id>> answered;
  std::atomic<int> answers{0};
};

CommandRequest request_for(const std::string& name, const std::string& args_json,
                           const std::shared_ptr<Recorded>& record) {
  CommandRequest request;
  request.name = name;
  request.args.value = Json::parse(args_json);
  request.events = std::make_shared<NoEvents>();
  request.respond = [record](Answer a) {
    if (record->answers.fetch_add(1) == 0) record->answered.set_value({std::move(a), std::this_thread::get_id()});
  };
  return request;
}

TEST(Dispatch, MatchesNamesExactly) {
  CommandTable table;
  register_host_commands(table, DeniedPlaces{});
  const std::vector<std::string> not_commands = {"Debug_log", "DEBUG_LOG", "debug_log ", " debug_log",
                                                 "debug_lo",  "debug_logs", "", "plugin:fs|read_bytes"};
  for (const std::string& name : not_commands) {
    auto record = std::make_shared<Recorded>();
    EXPECT_FALSE(table.dispatch(request_for(name, R"({"folder":"/nowhere","line":"x"})", record))) << name;
    EXPECT_EQ(record->answers.load(), 0) << "a refused request must stay unanswered: " << name;
  }
  EXPECT_EQ(command_not_found_text("Scan_albums"), "Command Scan_albums not found");
  EXPECT_EQ(command_not_found_text("scan_albums "), "Command scan_albums  not found");
}

TEST(Dispatch, RegistersTheSixHostCommands) {
  CommandTable table;
  register_host_commands(table, DeniedPlaces{});
  for (const char* name :
       {"debug_log", "read_bytes", "write_bytes", "keychain_set", "keychain_get", "keychain_delete"}) {
    EXPECT_TRUE(table.has(name)) << name;
  }
}

TEST(Dispatch, ReportsOnlyTheFirstBadArgument) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"folder":1})", "invalid args `folder` for command `debug_log`: invalid type: integer `1`, expected a string"},
      {R"({"folder":"/tmp"})",
       "invalid args `line` for command `debug_log`: command debug_log missing required key line"},
      {"null", "invalid args `folder` for command `debug_log`: command debug_log missing required key folder"},
      {R"(["/tmp","x"])", "invalid args `folder` for command `debug_log`: command debug_log missing required key folder"},
  };
  for (const auto& [args, text] : cases) {
    const Answer answer = call_host("debug_log", Json::parse(args));
    EXPECT_FALSE(answer.ok) << args;
    EXPECT_EQ(answer.text, text) << args;
  }
}

TEST(Dispatch, ARawBytesBodyIsRefusedForTheFirstArgument) {
  const Answer answer = testing::call_host_raw_bytes("write_bytes");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text,
            "invalid args `path` for command `write_bytes`: command write_bytes expected a value for key path but "
            "the IPC call used a bytes payload");
}

TEST(Dispatch, AnswersAsyncCommandsFromAWorkerWithoutHoldingTheCaller) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CommandTable table;
  table.add_async("slow_echo", [released](const CommandArgs& args, EventSink&) -> Answer {
    auto n = read_u32_arg(args, "slow_echo", "n");
    if (!n) return failure(n.error());
    released.wait();
    return success(Json(*n));
  });

  auto record = std::make_shared<Recorded>();
  auto answer = record->answered.get_future();
  // The body is blocked until released: dispatch must come back while it still runs.
  std::thread::id dispatching_thread;
  auto dispatched = std::async(std::launch::async, [&] {
    dispatching_thread = std::this_thread::get_id();
    return table.dispatch(request_for("slow_echo", R"({"n":7})", record));
  });
  if (dispatched.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    release.set_value();
    FAIL() << "dispatch waited for the asynchronous body";
  }
  EXPECT_TRUE(dispatched.get());
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [result, thread] = answer.get();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.text, "7");
  EXPECT_NE(thread, dispatching_thread);
  EXPECT_EQ(record->answers.load(), 1);
}

TEST(Dispatch, AsyncArgumentFailuresAndEscapingErrorsAreAnsweredFromTheWorker) {
  CommandTable table;
  table.add_async("slow_echo", [](const CommandArgs& args, EventSink&) -> Answer {
    auto n = read_u32_arg(args, "slow_echo", "n");
    if (!n) return failure(n.error());
    throw std::runtime_error("worker died");
  });
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"n":400.5})", "invalid args `n` for command `slow_echo`: invalid type: floating point `400.5`, expected u32"},
      {R"({"n":-1})", "invalid args `n` for command `slow_echo`: invalid value: integer `-1`, expected u32"},
      {R"({"n":1})", "compression task failed: worker died"},
  };
  for (const auto& [args, text] : cases) {
    auto record = std::make_shared<Recorded>();
    auto answer = record->answered.get_future();
    ASSERT_TRUE(table.dispatch(request_for("slow_echo", args, record)));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << args;
    const auto [result, thread] = answer.get();
    EXPECT_FALSE(result.ok) << args;
    EXPECT_EQ(result.text, text);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
}

// A body on a worker: the caller is back while it still runs, and its answer, a throwing body's
// included, is the one a synchronous body gives, given once from the worker.
TEST(Dispatch, BodiesOnAWorkerAnswerAsSynchronousOnesDoFromTheWorker) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CommandTable table;
  table.add_on_worker("held", [released](CommandArgs& args) -> Answer {
    released.wait();
    return success(args.value);
  });
  table.add_on_worker("boom", [](CommandArgs&) -> Answer { throw std::runtime_error("library failure"); });
  table.add_on_worker("odd", [](CommandArgs&) -> Answer { throw 7; });
  table.add_sync("here", [](CommandArgs&) { return success_null(); });
  table.add_async("job", [](CommandArgs&, EventSink&) { return success_null(); });
  for (const auto& [name, on_worker] : {std::pair{"held", true}, {"boom", true}, {"job", true}, {"here", false},
                                        {"nothing", false}}) {
    EXPECT_EQ(table.runs_on_worker(name), on_worker) << name;
  }

  const std::vector<std::tuple<const char*, bool, const char*>> cases = {
      {"held", true, R"({"n":7})"},
      {"boom", false, "library failure"},
      {"odd", false, "unexpected failure"},
  };
  for (const auto& [name, ok, text] : cases) {
    auto record = std::make_shared<Recorded>();
    auto answer = record->answered.get_future();
    std::thread::id dispatching_thread;
    auto dispatched = std::async(std::launch::async, [&, name = name] {
      dispatching_thread = std::this_thread::get_id();
      return table.dispatch(request_for(name, R"({"n":7})", record));
    });
    if (dispatched.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      release.set_value();
      FAIL() << name << ": dispatch waited for the body";
    }
    EXPECT_TRUE(dispatched.get());
    if (std::string(name) == "held") {
      EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
      release.set_value();
    }
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
    const auto [result, thread] = answer.get();
    EXPECT_EQ(result.ok, ok) << name;
    EXPECT_EQ(result.text, text) << name;
    EXPECT_NE(thread, dispatching_thread) << name;
    EXPECT_EQ(record->answers.load(), 1) << name;
  }
}

TEST(Dispatch, SyncCommandsAnswerOnTheCallingThreadExactlyOnceEvenWhenTheyThrow) {
  CommandTable table;
  table.add_sync("ok", [](const CommandArgs&) { return success_null(); });
  table.add_sync("boom", [](const CommandArgs&) -> Answer { throw std::runtime_error("library failure"); });
  const std::vector<std::tuple<const char*, bool, const char*>> cases = {
      {"ok", true, "null"},
      {"boom", false, "library failure"},
  };
  for (const auto& [name, ok, text] : cases) {
    auto record = std::make_shared<Recorded>();
    auto answer = record->answered.get_future();
    ASSERT_TRUE(table.dispatch(request_for(name, "{}", record)));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << name;
    const auto [result, thread] = answer.get();
    EXPECT_EQ(result.ok, ok);
    EXPECT_EQ(result.text, text);
    EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(record->answers.load(), 1);
  }
}

}  // namespace
}  // namespace velmora
