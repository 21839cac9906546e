#pragma once
// What the process sets up before anything else: the main thread's name and a handler that
// names the thread whose stack overflowed before the overflow ends the process.

namespace velmora {

inline constexpr unsigned kOverflowHandlerStack = 20480;

void name_main_thread();
void install_stack_overflow_guard();

}  // namespace velmora
