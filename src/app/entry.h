#pragma once
// The process entry shared by the program and its end-to-end tests' build: prepares the process
// (stack-overflow guard, file-size limit), runs the application and is the one place where a
// start-up failure ends the process (with its line on the standard error stream and exit code 101).
#include "shell/shell_setup.h"

namespace velmora {

// `setup`: the build's dialogs and web view (plain_shell_setup() in the program users run).
[[noreturn]] void enter(shell::ShellSetup setup);

}  // namespace velmora
