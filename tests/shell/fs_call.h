#pragma once
// One call of the file-system service as the bridge makes it, waiting for its answer, which
// may come from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "shell/app_context.h"
#include "shell/services/fs_service.h"

namespace velmora::shell::testing {

// The patterns of the built-in grants.
inline FileScopePatterns builtin_patterns() { return create_app_context(builtin_embedded_files())->file_scope; }

inline Answer fs_call(FsService& service, const std::string& command, const Json& args) {
  auto answered = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = answered->get_future();
  PluginRequest request{command, "plugin:fs|" + command, CommandArgs{false, args},
                        [answered](Answer a) { answered->set_value(std::move(a)); }};
  EXPECT_TRUE(service.handle(request)) << command;
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return Answer{false, "unanswered"};
  return answer.get();
}

}  // namespace velmora::shell::testing
