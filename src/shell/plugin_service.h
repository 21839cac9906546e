#pragma once
// A service of the shell, reached by the page under "plugin:NAME|COMMAND".
#include <string>

#include "host/command.h"

namespace velmora::shell {

class ShellWindow;
struct AppContext;

struct PluginRequest {
  std::string command;  // the part after "|"
  std::string key;      // the whole name as sent, "plugin:NAME|COMMAND"
  CommandArgs args;
  Responder respond;    // one-shot; may be called later, from any thread
};

class PluginService {
 public:
  virtual ~PluginService() = default;
  virtual std::string name() const = 0;
  // False when the service has no such command; the request is then left unanswered and the
  // bridge answers it. True when the service took it: it answers exactly once.
  virtual bool handle(PluginRequest& request) = 0;
  // Start-up script code for every page of the shell's own scheme. It runs as the body of a
  // function of `shell` (the page-side object, before it is frozen) and `invoke`, inside the
  // bridge's script.
  virtual std::string page_script() const { return {}; }
  // Called once the application context exists (before any window).
  virtual void application_built(const AppContext&) {}
  // Called on the main thread once the window and its web view exist.
  virtual void window_created(ShellWindow&) {}
};

}  // namespace velmora::shell
