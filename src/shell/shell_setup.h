#pragma once
// The parts in which the program users run and the end-to-end tests' build differ: who
// answers the dialogs and what is made around the web view. Each build hands its own to the
// entry; the program's are plain_shell_setup().
#include <memory>

#include "shell/dialog_presenter.h"
#include "shell/web_view_setup.h"

namespace velmora::shell {

struct ShellSetup {
  std::unique_ptr<DialogPresenter> dialogs;
  std::unique_ptr<WebViewSetup> views;
};

// Native dialogs and the plain web view.
ShellSetup plain_shell_setup();

}  // namespace velmora::shell
