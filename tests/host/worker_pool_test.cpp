// The command pool starts its threads as tasks need them: tasks handed on together still run
// side by side, also when a thread is already waiting for work.
#include "host/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace velmora {
namespace {

// Two tasks, each waiting for the other to have started: they end only when both run at once.
TEST(WorkerPool, TasksHandedOnTogetherRunSideBySide) {
  // One task first, so that (in a process of its own) one thread waits when the pairs come.
  std::promise<void> first;
  run_on_worker([&first] { first.set_value(); });
  first.get_future().wait();
  for (int round = 0; round < 3; ++round) {
    auto a_started = std::make_shared<std::promise<void>>(), b_started = std::make_shared<std::promise<void>>();
    auto a_saw_b = std::make_shared<std::promise<bool>>(), b_saw_a = std::make_shared<std::promise<bool>>();
    const auto meet = [](std::shared_ptr<std::promise<void>> mine, std::shared_future<void> other,
                         std::shared_ptr<std::promise<bool>> saw) {
      return [mine, other, saw] {
        mine->set_value();
        saw->set_value(other.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
      };
    };
    std::shared_future<void> a = a_started->get_future().share(), b = b_started->get_future().share();
    std::future<bool> a_result = a_saw_b->get_future(), b_result = b_saw_a->get_future();
    run_on_worker(meet(a_started, b, a_saw_b));
    run_on_worker(meet(b_started, a, b_saw_a));
    EXPECT_TRUE(a_result.get()) << "round " << round;
    EXPECT_TRUE(b_result.get()) << "round " << round;
  }
}

}  // namespace
}  // namespace velmora
