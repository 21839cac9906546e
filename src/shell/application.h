#pragma once
// The desktop shell: assembled from its plug-in services and the program's command handler,
// built from the application context, then run on the GTK main loop until the window closes.
#include <memory>
#include <string>
#include <vector>

#include "shell/app_context.h"
#include "shell/bridge.h"
#include "shell/plugin_service.h"
#include "shell/web_view_setup.h"

namespace velmora::shell {

class Application;

class ApplicationBuilder {
 public:
  // Makes the per-launch command key from the system's random source.
  ApplicationBuilder();

  ApplicationBuilder& plugin(std::unique_ptr<PluginService> service);
  ApplicationBuilder& invoke_handler(CommandHandler handler);
  // What is made around the web view; without one, the plain WebViewSetup.
  ApplicationBuilder& web_view_setup(std::unique_ptr<WebViewSetup> views);
  // Adds the shell's core services and makes the application; the window comes on the first
  // turn of the main loop.
  std::unique_ptr<Application> build(std::unique_ptr<const AppContext> context);

 private:
  std::string key_;
  std::vector<std::unique_ptr<PluginService>> plugins_;
  CommandHandler handler_;
  std::unique_ptr<WebViewSetup> views_;
};

class Application {
 public:
  // Runs the main loop; the process ends inside it with 0 when the window closes. When the
  // window cannot be made the loop stops and StartupFailure ("Failed to setup app: …") is thrown.
  [[noreturn]] void run();

  struct State;
  explicit Application(std::unique_ptr<State> state);
  ~Application();

 private:
  std::unique_ptr<State> state_;
};

}  // namespace velmora::shell
