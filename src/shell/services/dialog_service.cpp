#include "shell/services/dialog_service.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "shell/json_text.h"
#include "shell/window.h"

namespace velmora::shell {
namespace {

DialogAnswer answer_to(Responder respond) {
  return [respond = std::move(respond)](Json value) { respond(success_json(json_text(value))); };
}

struct PageBoxes {
  DialogPresenter* presenter;
  GtkWindow* parent;
};

// The page's alert and confirm boxes; the page waits until the presenter has answered. A box
// answered while the signal runs is answered in place; one answered later is held until then
// and closed (closing a box from inside the signal leaves the page waiting for good).
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const auto* boxes = static_cast<const PageBoxes*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  struct Box {
    bool confirm = false;
    WebKitScriptDialog* held = nullptr;  // once the signal has returned unanswered
    std::optional<bool> answered_at_once;
  };
  auto box = std::make_shared<Box>();
  box->confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  boxes->presenter->page_box(boxes->parent, webkit_script_dialog_get_message(dialog), box->confirm, [box](bool ok) {
    if (!box->held) {
      box->answered_at_once = ok;
      return;
    }
    if (box->confirm) webkit_script_dialog_confirm_set_confirmed(box->held, ok);
    webkit_script_dialog_close(box->held);
    webkit_script_dialog_unref(box->held);
  });
  if (!box->answered_at_once) {
    box->held = webkit_script_dialog_ref(dialog);
  } else if (box->confirm) {
    webkit_script_dialog_confirm_set_confirmed(dialog, *box->answered_at_once);
  }
  return TRUE;
}

}  // namespace

void DialogService::window_created(ShellWindow& window) {
  parent_ = window.gtk_window();
  g_signal_connect_data(window.web_view(), "script-dialog", G_CALLBACK(on_script_dialog),
                        new PageBoxes{presenter_.get(), parent_},
                        [](gpointer data, GClosure*) { delete static_cast<PageBoxes*>(data); }, GConnectFlags(0));
}

bool DialogService::handle(PluginRequest& request) {
  if (request.command == "open") {
    open(request);
  } else if (request.command == "save") {
    save(request);
  } else if (request.command == "message") {
    message(request);
  } else {
    return false;
  }
  return true;
}

void DialogService::open(PluginRequest& request) {
  auto options = read_open_options(request.args);
  if (!options) return request.respond(failure(options.error()));
  presenter_->open(parent_, *options, answer_to(request.respond));
}

void DialogService::save(PluginRequest& request) {
  auto options = read_save_options(request.args);
  if (!options) return request.respond(failure(options.error()));
  presenter_->save(parent_, *options, answer_to(request.respond));
}

void DialogService::message(PluginRequest& request) {
  auto options = read_message_options(request.args);
  if (!options) return request.respond(failure(options.error()));
  presenter_->message(parent_, *options, answer_to(request.respond));
}

}  // namespace velmora::shell
