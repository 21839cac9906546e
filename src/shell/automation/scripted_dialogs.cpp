/*
 * Answers each dialog from the answers file without showing anything, turning a missing answer
 * into a cancellation and logging it.
 */
#include "shell/automation/scripted_dialogs.h"

#include <string>

#include "shell/diagnostic.h"

namespace velmora::shell {

std::optional<Json> ScriptedDialogs::next(std::string_view kind) const {
  std::optional<Json> answer = answers_.take(kind);
  if (!answer) write_diagnostic("velmora: no test answer left for a " + std::string(kind) + " dialog; answering as cancelled");
  return answer;
}

void ScriptedDialogs::open(GtkWindow*, const OpenOptions&, DialogAnswer answer) {
  // With no answer left, a null Json is given as the open dialog's answer; save does the same.
  answer(next("open").value_or(Json(nullptr)));
}

void ScriptedDialogs::save(GtkWindow*, const SaveOptions&, DialogAnswer answer) {
  answer(next("save").value_or(Json(nullptr)));
}

void ScriptedDialogs::message(GtkWindow*, const MessageOptions& options, DialogAnswer answer) {
  std::optional<Json> label = next("message");
  // Only a string answer is used as the chosen label; a missing answer or any other type gives the
  // options' closed answer.
  answer(label && label->is_string() ? *label : Json(options.closed_answer()));
}

void ScriptedDialogs::page_box(GtkWindow*, const std::string&, bool confirm, std::function<void(bool)> done) {
  // An alert takes no answer from the file and is acknowledged as true at once.
  if (!confirm) return done(true);
  std::optional<Json> answer = answers_.take("confirm");
  if (!answer) write_diagnostic("velmora: no test answer left for a confirm box; answering false");
  // Only a boolean true confirms; a missing answer, false, or a non-boolean value such as "yes"
  // all answer false.
  done(answer && answer->is_boolean() && answer->get<bool>());
}

}  // namespace velmora::shell
