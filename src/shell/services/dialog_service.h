#pragma once
// Native file, folder and message dialogs; the page's alert and confirm boxes as native
// message dialogs. With test answers set, no dialog is shown and the answers file decides.
#include <optional>
#include <string>

#include "shell/dialog_answers.h"
#include "shell/plugin_service.h"

typedef struct _GtkWindow GtkWindow;

namespace velmora::shell {

class DialogService : public PluginService {
 public:
  explicit DialogService(std::optional<DialogAnswers> test_answers = {}) : answers_(std::move(test_answers)) {}

  std::string name() const override { return "dialog"; }
  bool handle(PluginRequest& request) override;
  void window_created(ShellWindow& window) override;

  // With the end-to-end switch (VELMORA_AUTOMATION=1) and VELMORA_TEST_DIALOG_ANSWERS naming a
  // file: that file's answers; otherwise none (real dialogs).
  static std::optional<DialogAnswers> test_answers_from_environment();

 private:
  void open(PluginRequest& request);
  void save(PluginRequest& request);
  void message(PluginRequest& request);
  std::optional<Json> test_answer(std::string_view kind) const;

  std::optional<DialogAnswers> answers_;
  GtkWindow* parent_ = nullptr;
};

}  // namespace velmora::shell
