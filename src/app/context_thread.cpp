#include "app/context_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "platform/thread_guard.h"
#include "shell/diagnostic.h"

namespace velmora {
namespace {

struct ContextJob {
  shell::EmbeddedFileTable files;
  std::unique_ptr<const shell::AppContext> context;
  std::optional<std::string> failure;
};

void* build_context(void* data) {
  ThreadGuard guard("app-context");
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = shell::create_app_context(job->files);
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<const shell::AppContext> create_app_context_on_thread(shell::EmbeddedFileTable files) {
  ContextJob job{files, nullptr, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) throw shell::StartupFailure("unable to create thread with 8MiB stack: " + os_error_text(created));
  pthread_join(thread, nullptr);
  if (job.failure) {
    throw shell::StartupFailure("thread 'app-context' failed: " + *job.failure +
                                "\nthe application context could not be created");
  }
  return std::move(job.context);
}

}  // namespace velmora
