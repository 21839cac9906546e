#pragma once
// Dialogs answered from the dialog answers file (dialog_answers.h) instead of being shown:
// open, save and message take the next answer of their kind, the page's confirm box the next
// "confirm" answer, and the page's alert is acknowledged at once. With none left a dialog
// counts as cancelled (a confirm box as answered false), and a line on the standard error
// stream says so.
#include "shell/automation/dialog_answers.h"
#include "shell/dialog_presenter.h"

namespace velmora::shell {

class ScriptedDialogs : public DialogPresenter {
 public:
  explicit ScriptedDialogs(DialogAnswers answers) : answers_(std::move(answers)) {}

  void open(GtkWindow* parent, const OpenOptions& options, DialogAnswer answer) override;
  void save(GtkWindow* parent, const SaveOptions& options, DialogAnswer answer) override;
  void message(GtkWindow* parent, const MessageOptions& options, DialogAnswer answer) override;
  void page_box(GtkWindow* parent, const std::string& text, bool confirm, std::function<void(bool)> done) override;

 private:
  std::optional<Json> next(std::string_view kind) const;

  DialogAnswers answers_;
};

}  // namespace velmora::shell
