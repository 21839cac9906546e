#include "shell/services/event_service.h"

#include "host/args.h"
#include "shell/json_text.h"
#include "shell/window.h"

namespace velmora::shell {
namespace {

// {"kind": "Any"} or {"kind": "Window", "label": "main"}
Result<EventTarget> read_target(const Json& value) {
  if (!value.is_object()) return error(invalid_type_reason(value, "an event target"));
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return error("an event target needs a `kind` text");
  if (*kind == "Any") return EventTarget{};
  if (*kind == "Window") {
    auto label = value.find("label");
    if (label == value.end() || !label->is_string()) return error("a `Window` target needs a `label` text");
    return EventTarget{label->get<std::string>()};
  }
  return error(invalid_value_reason(*kind, "`Any` or `Window`"));
}

bool has_member(const CommandArgs& args, const char* key) {
  return !args.is_raw_bytes && args.value.is_object() && args.value.contains(key);
}

std::string payload_of(const CommandArgs& args) {
  if (!has_member(args, "payload")) return "null";
  return json_text(args.value.at("payload"));
}

}  // namespace

std::string_view callback_body() {
  return "var s=window.velmoraShell;if(s)s[Symbol.for(\"velmora.deliver\")](id,JSON.parse(data));";
}

Json callback_arguments(uint32_t callback_id, std::string data_json) {
  return Json{{"id", callback_id}, {"data", std::move(data_json)}};
}

bool EventService::handle(PluginRequest& request) {
  Answer answer;
  if (request.command == "listen") {
    answer = listen(request.args);
  } else if (request.command == "unlisten") {
    answer = unlisten(request.args);
  } else if (request.command == "emit") {
    answer = emit_from_page(request.args, false);
  } else if (request.command == "emit_to") {
    answer = emit_from_page(request.args, true);
  } else {
    return false;
  }
  request.respond(std::move(answer));
  return true;
}

void EventService::window_created(ShellWindow& window) {
  runner_ = &window;
  window.on_page_committed([this] { clear_listeners(); });
}

Answer EventService::listen(const CommandArgs& args) {
  auto event = read_text_arg(args, "listen", "event");
  if (!event) return failure(event.error());
  EventTarget target;
  if (has_member(args, "target")) {
    auto read = read_custom_arg<EventTarget>(args, "listen", "target", read_target);
    if (!read) return failure(read.error());
    target = *read;
  }
  auto handler = read_u32_arg(args, "listen", "handler");
  if (!handler) return failure(handler.error());
  const uint32_t id = next_id_++;
  listeners_.push_back(Listener{id, *event, target, *handler});
  return success(Json(id));
}

Answer EventService::unlisten(const CommandArgs& args) {
  auto event = read_text_arg(args, "unlisten", "event");
  if (!event) return failure(event.error());
  auto id = read_u32_arg(args, "unlisten", "eventId");
  if (!id) return failure(id.error());
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == *id && l.event == *event; });
  return success_null();
}

Answer EventService::emit_from_page(const CommandArgs& args, bool targeted) {
  const char* command = targeted ? "emit_to" : "emit";
  std::optional<EventTarget> target;
  if (targeted) {
    auto read = read_custom_arg<EventTarget>(args, command, "target", read_target);
    if (!read) return failure(read.error());
    target = *read;
  }
  auto event = read_text_arg(args, command, "event");
  if (!event) return failure(event.error());
  emit(*event, payload_of(args), target);
  return success_null();
}

void EventService::emit(const std::string& event, const std::string& payload_json,
                        const std::optional<EventTarget>& target) {
  if (!runner_) return;
  // Copy first: a callback cannot change the list under us, but keep delivery independent of it.
  const std::vector<Listener> listeners = listeners_;
  for (const auto& listener : listeners) {
    if (listener.event != event) continue;
    if (target && target->window_label && listener.target.window_label &&
        *listener.target.window_label != *target->window_label) {
      continue;
    }
    const std::string data = "{\"event\":" + json_text(Json(event)) + ",\"id\":" + std::to_string(listener.id) +
                             ",\"payload\":" + payload_json + "}";
    runner_->call_page_function(callback_body(), callback_arguments(listener.handler, data));
  }
}

}  // namespace velmora::shell
