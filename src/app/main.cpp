// The program's entry: names the main thread, guards against stack overflow, and runs the
// application. A failure that escapes ends the process with 101.
#include <exception>
#include <iostream>

#include "app/process_guard.h"
#include "app/run.h"
#include "shell/main_loop.h"

int main() {
  velmora::name_main_thread();
  velmora::install_stack_overflow_guard();
  try {
    velmora::run();
  } catch (const std::exception& e) {
    std::cerr << "thread 'main' failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "thread 'main' failed" << std::endl;
  }
  velmora::shell::end_process(101);
}
