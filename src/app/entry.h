#pragma once
// The process entry shared by the program and its end-to-end tests' build: prepares the process
// (prepare_process: stack-overflow guard, file-size limit), runs the application and is the one place where a start-up failure
// ends the process (with its line on the standard error stream and exit code 101).
#include "shell/test_hooks.h"

namespace velmora {

[[noreturn]] void enter(shell::TestHooks hooks);

}  // namespace velmora
