#pragma once

namespace velmora {

// Assembles the shell, builds the application and runs it. Does not return while the process
// lives: closing the window ends it with 0; a failure at start-up ends it with 101.
[[noreturn]] void run();

}  // namespace velmora
