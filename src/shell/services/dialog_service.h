#pragma once
// The dialog service: file, folder and message dialogs for the page, and the page's alert and
// confirm boxes. Its presenter shows them and gives the answers (native_dialogs.h in the
// program users run).
#include <memory>
#include <string>

#include "shell/dialog_presenter.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

class DialogService : public PluginService {
 public:
  explicit DialogService(std::unique_ptr<DialogPresenter> presenter) : presenter_(std::move(presenter)) {}

  std::string name() const override { return "dialog"; }
  bool handle(PluginRequest& request) override;
  void window_created(ShellWindow& window) override;

 private:
  void open(PluginRequest& request);
  void save(PluginRequest& request);
  void message(PluginRequest& request);

  std::unique_ptr<DialogPresenter> presenter_;
  GtkWindow* parent_ = nullptr;
};

}  // namespace velmora::shell
