#pragma once
// The command bridge: checks the per-launch key of each call from the page, holds "plugin:"
// names against the window's grants and hands them to the shell's services, and gives every
// other name to the program's command handler.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/command.h"
#include "host/json.h"
#include "host/json_body.h"
#include "shell/grants.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

// One call as the page-side invoke function posts it.
struct RawCall {
  std::optional<std::string> key;
  std::optional<std::string> name;
  std::optional<std::string> body;   // the argument value as JSON text
  std::optional<Json> bytes;         // or a raw byte body, as an array of numbers
};

struct CallOrigin {
  std::string window_label;
  bool page_is_local = false;  // the page came from the shell's own scheme
};

// Takes a request of the program's own commands; false when the name is none of them.
using CommandHandler = std::function<bool(CommandRequest)>;
using Diagnostic = std::function<void(const std::string&)>;

class Bridge {
 public:
  Bridge(std::string command_key, const GrantTable& grants, CommandHandler handler, Diagnostic diagnostic);

  void add_service(PluginService& service);

  // Answers the call exactly once through `respond`, except a call without the right key,
  // which is dropped unanswered (false) after a diagnostic that names neither key.
  bool handle(RawCall call, const CallOrigin& origin, Responder respond, std::shared_ptr<EventSink> events);

 private:
  void route(std::string name, CommandArgs args, const CallOrigin& origin, Responder respond,
             std::shared_ptr<EventSink> events);

  std::string key_;
  const GrantTable& grants_;
  CommandHandler handler_;
  Diagnostic diagnostic_;
  std::map<std::string, PluginService*, std::less<>> services_;
};

// A responder that passes on only its first answer.
Responder one_shot(Responder respond);

}  // namespace velmora::shell
