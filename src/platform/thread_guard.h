#pragma once
// Every thread the program starts is guarded against stack overflow: an overflow writes
// "thread '<name>' has overflowed its stack" to the standard error stream, then ends the
// process as the fault would have. The handler needs a stack of its own in each thread, since
// the overflowed one has no room left.
#include <cstddef>

namespace velmora {

// Stack kept in reserve in each guarded thread for the overflow handler.
inline constexpr size_t kOverflowHandlerStack = 20480;
// A thread name holds at most this many bytes (the system's limit).
inline constexpr size_t kThreadNameMax = 15;

// Process-wide, once, before any guarded thread runs.
void install_stack_overflow_handler();

// Guards the calling thread while it lives. `name` (at most kThreadNameMax bytes) is the name
// the overflow line gives. With `rename`, the thread is also given that name for the system
// (ps, top); the first thread keeps the program's name, since renaming it renames the process.
class ThreadGuard {
 public:
  explicit ThreadGuard(const char* name, bool rename = true);
  ~ThreadGuard();
  ThreadGuard(const ThreadGuard&) = delete;
  ThreadGuard& operator=(const ThreadGuard&) = delete;

 private:
  void* reserve_ = nullptr;
  size_t reserve_size_ = 0;
};

}  // namespace velmora
