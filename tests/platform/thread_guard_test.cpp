// A stack overflow in a guarded thread names that thread before the fault ends the process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/thread_guard.h"

namespace velmora {
namespace {

// Each level keeps a page of its own alive, so the recursion cannot be folded into a loop.
__attribute__((noinline)) int recurse(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  page[sizeof page - 1] = page[0];
  return recurse(depth + 1) + page[sizeof page - 1];
}

void overflow_in_thread(const char* name) {
  install_stack_overflow_handler();
  std::thread([name] {
    ThreadGuard guard(name);
    recurse(0);
  }).join();
}

void overflow_on_this_thread(const char* name) {
  install_stack_overflow_handler();
  ThreadGuard guard(name, false);
  recurse(0);
}

using ThreadGuardDeathTest = ::testing::Test;

TEST_F(ThreadGuardDeathTest, AWorkerThatOverflowsIsNamedOnTheErrorStream) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(overflow_in_thread("command-worker"), ::testing::KilledBySignal(SIGSEGV),
              "\nthread 'command-worker' has overflowed its stack\n");
}

TEST_F(ThreadGuardDeathTest, TheFirstThreadIsNamedMainWithoutBeingRenamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(overflow_on_this_thread("main"), ::testing::KilledBySignal(SIGSEGV),
              "thread 'main' has overflowed its stack");
}

TEST(ThreadGuard, RenamesOnlyWhenAskedAndCutsLongNames) {
  std::string seen_plain, seen_renamed;
  auto name_of_this_thread = [] {
    char name[32] = {0};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name);
  };
  std::thread([&] {
    const std::string before = name_of_this_thread();
    ThreadGuard guard("kept-name", false);
    seen_plain = name_of_this_thread() == before ? "unchanged" : name_of_this_thread();
  }).join();
  std::thread([&] {
    ThreadGuard guard("a-name-longer-than-fifteen");
    seen_renamed = name_of_this_thread();
  }).join();
  EXPECT_EQ(seen_plain, "unchanged");
  EXPECT_EQ(seen_renamed, std::string("a-name-longer-than-fifteen").substr(0, kThreadNameMax));
}

}  // namespace
}  // namespace velmora
