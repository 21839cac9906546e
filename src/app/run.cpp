#include "app/run.h"

#include <exception>
#include <iostream>
#include <memory>

#include "app/context_thread.h"
#include "host/dispatcher.h"
#include "shell/application.h"
#include "shell/embedded_files.h"
#include "shell/main_loop.h"
#include "shell/services/dialog_service.h"
#include "shell/services/fs_service.h"
#include "shell/services/os_service.h"
#include "shell/services/shell_open_service.h"

namespace velmora {

void run() {
  shell::ApplicationBuilder builder;

  builder.plugin(std::make_unique<shell::OsService>())
      .plugin(std::make_unique<shell::ShellOpenService>())
      .plugin(std::make_unique<shell::DialogService>(shell::DialogService::test_answers_from_environment()))
      .plugin(std::make_unique<shell::FsService>());

  auto commands = std::make_shared<const CommandTable>(make_command_table());
  builder.invoke_handler([commands](CommandRequest request) { return commands->dispatch(std::move(request)); });

  std::unique_ptr<const shell::AppContext> context = create_app_context_on_thread(shell::builtin_embedded_files());

  std::unique_ptr<shell::Application> app;
  try {
    app = builder.build(std::move(context));
  } catch (const std::exception& e) {
    std::cerr << "error while running Velmora: " << e.what() << std::endl;
    shell::end_process(101);
  }
  app->run();
}

}  // namespace velmora
