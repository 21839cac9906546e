#include "platform/process_start.h"

#include <signal.h>

#include "platform/thread_guard.h"

namespace velmora {

void prepare_process() {
  install_stack_overflow_handler();
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace velmora
