#pragma once
// Hands work to the GTK main loop from any thread; on the thread that runs the loop it runs at
// once. Elsewhere it is always queued, also before the loop runs, so it never runs on the
// calling thread.
#include <functional>

namespace velmora::shell {

void run_on_main(std::function<void()> work);

// Ends the process with the code, without waiting for worker threads or running destructors
// that they might still be using.
[[noreturn]] void end_process(int code);

}  // namespace velmora::shell
