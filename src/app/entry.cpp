#include "app/entry.h"

#include <exception>
#include <string>

#include "app/process_guard.h"
#include "app/run.h"
#include "shell/diagnostic.h"
#include "shell/main_loop.h"

namespace velmora {

void enter(shell::TestHooks hooks) {
  name_main_thread();
  install_stack_overflow_guard();
  try {
    run(std::move(hooks));
  } catch (const shell::StartupFailure& e) {
    shell::write_diagnostic(e.what());
  } catch (const std::exception& e) {
    shell::write_diagnostic(std::string("thread 'main' failed: ") + e.what());
  } catch (...) {
    shell::write_diagnostic("thread 'main' failed");
  }
  shell::end_process(shell::kStartupFailureExit);
}

}  // namespace velmora
