#pragma once
// What the end-to-end tests' build (velmora-automation) hands to the shell. The program users
// run passes none of it, and with none of it the shell behaves as that program.
#include <functional>
#include <optional>
#include <string_view>

#include "host/json.h"
#include "shell/security_policy.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace velmora::shell {

// The next answer of a dialog kind ("open", "save", "message", "confirm"); nothing: none left.
using TestDialogAnswers = std::function<std::optional<Json>(std::string_view kind)>;

struct TestHooks {
  bool webdriver = false;                // WebDriver may drive the window
  TestDialogAnswers dialog_answers;      // empty: real dialogs
  // Called once with the web context before the window is made (may throw: start-up fails).
  std::function<void(WebKitWebContext*)> prepare_web_context;
  // The page policy as served; empty: the built-in one.
  std::function<SecurityPolicy(const SecurityPolicy&)> page_policy;
};

}  // namespace velmora::shell
