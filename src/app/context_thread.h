#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack while the caller
// waits.
#include <memory>

#include "shell/app_context.h"

namespace velmora {

inline constexpr size_t kContextThreadStack = 8u * 1024u * 1024u;

// Throws shell::StartupFailure when the thread cannot be made or the build fails in it.
std::unique_ptr<const shell::AppContext> create_app_context_on_thread(shell::EmbeddedFileTable files);

}  // namespace velmora
