#include "shell/main_loop.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "shell/diagnostic.h"

namespace velmora::shell {
namespace {

gboolean run_once(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  try {
    (*work)();
  } catch (const std::exception& e) {
    write_diagnostic(std::string("velmora: ") + e.what());
  } catch (...) {
    write_diagnostic("velmora: unexpected failure on the main loop");
  }
  return G_SOURCE_REMOVE;
}

void drop(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    run_once(&work);
    return;
  }
  // Not g_main_context_invoke: it runs the work on the calling thread when no thread owns
  // the loop at that moment.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new std::function<void()>(std::move(work)), drop);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void end_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace velmora::shell
