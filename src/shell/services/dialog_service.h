#pragma once
// Native file, folder and message dialogs; the page's alert and confirm boxes as native
// message dialogs. With test answers given (the end-to-end tests' build), no dialog is shown
// and the answers decide.
#include <optional>
#include <string>

#include "shell/plugin_service.h"
#include "shell/test_hooks.h"

typedef struct _GtkWindow GtkWindow;

namespace velmora::shell {

class DialogService : public PluginService {
 public:
  explicit DialogService(TestDialogAnswers test_answers = {}) : answers_(std::move(test_answers)) {}

  std::string name() const override { return "dialog"; }
  bool handle(PluginRequest& request) override;
  void window_created(ShellWindow& window) override;

 private:
  void open(PluginRequest& request);
  void save(PluginRequest& request);
  void message(PluginRequest& request);
  std::optional<Json> test_answer(std::string_view kind) const;

  TestDialogAnswers answers_;
  GtkWindow* parent_ = nullptr;
};

}  // namespace velmora::shell
