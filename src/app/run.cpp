#include "app/run.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/context_thread.h"
#include "host/dispatcher.h"
#include "shell/application.h"
#include "shell/diagnostic.h"
#include "shell/embedded_files.h"
#include "shell/services/dialog_service.h"
#include "shell/services/fs_service.h"
#include "shell/services/os_service.h"
#include "shell/services/shell_open_service.h"

namespace velmora {

void run(shell::ShellSetup setup) {
  shell::ApplicationBuilder builder;

  builder.plugin(std::make_unique<shell::OsService>())
      .plugin(std::make_unique<shell::ShellOpenService>())
      .plugin(std::make_unique<shell::DialogService>(std::move(setup.dialogs)))
      .plugin(std::make_unique<shell::FsService>());

  std::unique_ptr<const shell::AppContext> context = create_app_context_on_thread(shell::builtin_embedded_files());

  // The page hands paths to the program's own commands too: they are kept out of its web view's
  // profile as the file service is.
  auto commands = std::make_shared<const CommandTable>(make_command_table(context->web_view_profile.denied()));
  builder.invoke_handler({[commands](CommandRequest request) { return commands->dispatch(std::move(request)); },
                          [commands](std::string_view name) { return commands->runs_on_worker(name); }});

  builder.web_view_setup(std::move(setup.views));
  std::unique_ptr<shell::Application> app;
  try {
    app = builder.build(std::move(context));
  } catch (const std::exception& e) {
    throw shell::StartupFailure(std::string("error while running Velmora: ") + e.what());
  }
  app->run();
}

}  // namespace velmora
