#pragma once
#include "shell/shell_setup.h"

namespace velmora {

// Assembles the shell, builds the application and runs it. Does not return while the process
// lives: closing the window ends it with 0; a failure at start-up throws shell::StartupFailure.
[[noreturn]] void run(shell::ShellSetup setup);

}  // namespace velmora
