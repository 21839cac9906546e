#include "app/entry.h"

#include <exception>
#include <string>

#include "app/run.h"
#include "platform/process_start.h"
#include "platform/thread_guard.h"
#include "shell/diagnostic.h"
#include "shell/main_loop.h"

namespace velmora {

void enter(shell::ShellSetup setup) {
  prepare_process();
  // "main" names the first thread only in the program's own lines: renaming it would rename the
  // process (ps, top, pgrep) and every thread it starts.
  static ThreadGuard main_thread("main", false);
  try {
    run(std::move(setup));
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
