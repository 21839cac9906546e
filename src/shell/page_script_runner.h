#pragma once
// Runs a script in the window's page (main thread only).
#include <string>

namespace velmora::shell {

class PageScriptRunner {
 public:
  virtual ~PageScriptRunner() = default;
  virtual void run_page_script(const std::string& script) = 0;
};

// The page-side call that hands `data_json` to the callback registered under `callback_id`.
std::string callback_script(uint32_t callback_id, const std::string& data_json);

}  // namespace velmora::shell
