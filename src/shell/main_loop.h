#pragma once
// Hands work to the GTK main loop from any thread; from the main thread it runs at once.
#include <functional>

namespace velmora::shell {

void run_on_main(std::function<void()> work);

// Ends the process with the code, without waiting for worker threads or running destructors
// that they might still be using.
[[noreturn]] void end_process(int code);

}  // namespace velmora::shell
