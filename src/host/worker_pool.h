#pragma once
// The process-wide pool that runs asynchronous command tasks off the UI thread.
#include <functional>

namespace velmora {
// Runs the task on a worker thread, detached: nothing waits for it, and the process may end
// while it runs.
void run_on_worker(std::function<void()> task);
}  // namespace velmora
