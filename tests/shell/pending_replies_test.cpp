// Replies kept by the main loop: whatever thread answers or lets go of a call, the reply is
// given and released on the main thread.
#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "main_thread.h"
#include "shell/bridge.h"

namespace velmora::shell {
namespace {

// Stands in for the WebKit objects a reply holds: notes the thread it is released on.
struct ReleaseProbe {
  std::optional<std::thread::id>* released_on;
  ~ReleaseProbe() { *released_on = std::this_thread::get_id(); }
};

class MainThread : public testing::MainThreadTest {
 protected:
  PendingReplies::Give giver() {
    std::shared_ptr<ReleaseProbe> probe(new ReleaseProbe{&released_on});
    return [probe, this](const Answer& answer) {
      given.push_back(answer.text);
      given_on = std::this_thread::get_id();
    };
  }

  PendingReplies replies;
  std::vector<std::string> given;
  std::optional<std::thread::id> given_on;
  std::optional<std::thread::id> released_on;
  const std::thread::id main_id = std::this_thread::get_id();
};

TEST_F(MainThread, AWorkerThatAnswersAndLetsGoLastLeavesTheReleaseToTheMainThread) {
  const uint64_t id = replies.add(giver());
  Responder respond = main_loop_responder(replies, id);
  std::atomic<bool> main_has_answered{false};
  // The worker's copy of the request outlives the queued answer, as a command task's does.
  std::thread worker([respond = std::move(respond), &main_has_answered]() mutable {
    respond(success_json("42"));
    while (!main_has_answered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    respond = nullptr;
  });
  run_until([&] { return !given.empty(); });
  main_has_answered = true;
  worker.join();
  run_until([] { return !g_main_context_pending(nullptr); });

  EXPECT_EQ(given, std::vector<std::string>{"42"});
  EXPECT_EQ(given_on, main_id);
  ASSERT_TRUE(released_on.has_value());
  EXPECT_EQ(*released_on, main_id);
  EXPECT_EQ(replies.size(), 0u);
}

TEST_F(MainThread, AReplyNeverAnsweredIsReleasedOnTheMainThreadWhenTheLastCopyGoes) {
  const uint64_t id = replies.add(giver());
  std::thread worker([respond = main_loop_responder(replies, id)]() mutable { respond = nullptr; });
  worker.join();
  EXPECT_FALSE(released_on.has_value()) << "released before the main loop ran";
  run_until([&] { return released_on.has_value(); });

  EXPECT_TRUE(given.empty());
  ASSERT_TRUE(released_on.has_value());
  EXPECT_EQ(*released_on, main_id);
  EXPECT_EQ(replies.size(), 0u);
}

TEST_F(MainThread, OnlyTheFirstAnswerIsGiven) {
  const uint64_t id = replies.add(giver());
  Responder respond = main_loop_responder(replies, id);
  std::thread worker([respond] {
    respond(success_json("1"));
    respond(success_json("2"));
  });
  worker.join();
  respond(failure("late"));  // on the main thread: runs at once, and is ignored
  respond = nullptr;
  run_until([] { return !g_main_context_pending(nullptr); });

  EXPECT_EQ(given, std::vector<std::string>{"1"});
  EXPECT_EQ(released_on, main_id);
}

TEST_F(MainThread, ADroppedReplyIsNeverGiven) {
  const uint64_t id = replies.add(giver());
  replies.drop(id);
  EXPECT_EQ(released_on, main_id);
  replies.answer(id, success_null());
  EXPECT_TRUE(given.empty());
}

}  // namespace
}  // namespace velmora::shell
