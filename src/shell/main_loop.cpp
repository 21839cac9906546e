#include "shell/main_loop.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>

namespace velmora::shell {
namespace {

gboolean run_once(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  try {
    (*work)();
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "velmora: unexpected failure on the main loop" << std::endl;
  }
  return G_SOURCE_REMOVE;
}

void drop(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), drop);
}

void end_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace velmora::shell
