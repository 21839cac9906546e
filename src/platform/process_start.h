#pragma once
// What every process of the program sets up first, before any other thread runs: the program
// itself and the command-line test tool start the same way.
namespace velmora {

// Guards against stack overflow (thread_guard.h), and makes a write past the file-size limit
// (ulimit -f) fail with EFBIG, to be answered as the command's error, instead of the system
// ending the whole process with SIGXFSZ.
void prepare_process();

}  // namespace velmora
