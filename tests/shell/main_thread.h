#pragma once
// A test whose thread plays the window's: it owns the default main context, as the GTK loop
// does, so work handed to the main loop from elsewhere waits until the test runs the loop.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>

namespace velmora::shell::testing {

class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  // Runs the main loop's queued work until `done` holds (or a generous while passes).
  template <typename Done>
  static void run_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  }
};

}  // namespace velmora::shell::testing
