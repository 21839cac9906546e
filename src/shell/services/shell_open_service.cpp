#include "shell/services/shell_open_service.h"

#include <gio/gio.h>

#include "host/args.h"
#include "shell/opening_rule.h"

namespace velmora::shell {
namespace {

struct LaunchCall {
  Responder respond;
};

void launch_finished(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LaunchCall> call(static_cast<LaunchCall*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    call->respond(success_null());
  } else {
    call->respond(failure(error ? error->message : "the default handler could not be started"));
    g_clear_error(&error);
  }
}

}  // namespace

UriLauncher default_uri_launcher() {
  return [](const std::string& uri, Responder respond) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launch_finished,
                                            new LaunchCall{std::move(respond)});
  };
}

std::string opening_refusal_text(std::string_view target) {
  return "Not allowed to open " + std::string(target) +
         ": only http://, https://, mailto: and tel: targets are opened";
}

bool ShellOpenService::handle(PluginRequest& request) {
  if (request.command != "open") return false;
  auto path = read_text_arg(request.args, "open", "path");
  if (!path) {
    request.respond(failure(path.error()));
    return true;
  }
  // A named program would let the page start anything; only the default handler is used.
  if (!request.args.is_raw_bytes && request.args.value.is_object()) {
    auto with = request.args.value.find("with");
    if (with != request.args.value.end() && !with->is_null()) {
      request.respond(failure("Opening with a named program is not allowed"));
      return true;
    }
  }
  if (!opening_rule_allows(*path)) {
    request.respond(failure(opening_refusal_text(*path)));
    return true;
  }
  launcher_(*path, request.respond);
  return true;
}

std::string ShellOpenService::page_script() const {
  // Links that would open a new window go to the default handler instead; the page stays.
  return R"JS(
document.addEventListener("click", function (event) {
  if (event.defaultPrevented || event.button !== 0) return;
  var target = event.target;
  var link = target && typeof target.closest === "function" ? target.closest("a") : null;
  if (!link || link.target !== "_blank" || typeof link.href !== "string") return;
  if (!/^(https?:\/\/|mailto:|tel:)/.test(link.href)) return;
  event.preventDefault();
  invoke("plugin:shell|open", { path: link.href }).catch(function () {});
});
)JS";
}

}  // namespace velmora::shell
