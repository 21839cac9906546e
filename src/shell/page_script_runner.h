#pragma once
// Calls a function in the window's page (main thread only).
#include <string_view>

#include "host/json.h"

namespace velmora::shell {

class PageScriptRunner {
 public:
  virtual ~PageScriptRunner() = default;
  // Runs `body` as the body of a function whose parameters are the members of `arguments`
  // (an object of texts and unsigned integers). Values travel only as arguments, never as
  // code: a caller keeps `body` the same text for every call of its kind, so the page
  // compiles it once, however many calls follow.
  virtual void call_page_function(std::string_view body, const Json& arguments) = 0;
};

}  // namespace velmora::shell
