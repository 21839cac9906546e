#include "shell/bridge.h"

#include <atomic>
#include <exception>

#include "host/dispatcher.h"
#include "shell/command_key.h"
#include "shell/main_loop.h"

namespace velmora::shell {

Responder one_shot(Responder respond) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [respond = std::move(respond), answered](Answer answer) {
    if (!answered->exchange(true)) respond(std::move(answer));
  };
}

uint64_t PendingReplies::add(Give give) {
  const uint64_t id = next_id_++;
  replies_.emplace(id, std::move(give));
  return id;
}

void PendingReplies::answer(uint64_t id, const Answer& answer) {
  auto it = replies_.find(id);
  if (it == replies_.end()) return;
  Give give = std::move(it->second);
  replies_.erase(it);
  give(answer);
}

void PendingReplies::drop(uint64_t id) { replies_.erase(id); }

namespace {

// Shared by the copies of one responder; holds nothing of the main thread's.
struct ReplyTicket {
  PendingReplies* replies;
  uint64_t id;
  std::atomic<bool> answered{false};

  ReplyTicket(PendingReplies* r, uint64_t i) : replies(r), id(i) {}
  ReplyTicket(const ReplyTicket&) = delete;
  ReplyTicket& operator=(const ReplyTicket&) = delete;
  ~ReplyTicket() {
    if (answered.load()) return;
    run_on_main([replies = replies, id = id] { replies->drop(id); });
  }
};

}  // namespace

Responder main_loop_responder(PendingReplies& replies, uint64_t id) {
  auto ticket = std::make_shared<ReplyTicket>(&replies, id);
  return [ticket](Answer answer) {
    if (ticket->answered.exchange(true)) return;
    run_on_main([replies = ticket->replies, id = ticket->id, answer = std::move(answer)] {
      replies->answer(id, answer);
    });
  };
}

Bridge::Bridge(std::string command_key, const GrantTable& grants, CommandHandler handler, Diagnostic diagnostic)
    : key_(std::move(command_key)), grants_(grants), handler_(std::move(handler)), diagnostic_(std::move(diagnostic)) {}

void Bridge::add_service(PluginService& service) { services_[service.name()] = &service; }

bool Bridge::handle(RawCall call, const CallOrigin& origin, Responder respond, std::shared_ptr<EventSink> events) {
  if (!call.key) {
    diagnostic_("velmora: dropped a command call that carried no command key");
    return false;
  }
  if (!command_key_matches(key_, *call.key)) {
    diagnostic_("velmora: dropped a command call with a wrong command key");
    return false;
  }
  respond = one_shot(std::move(respond));
  std::string name = call.name.value_or("");

  CommandArgs args;
  if (call.bytes) {
    args.is_raw_bytes = true;
  } else if (call.body) {
    // Read once, checked as it is read; the program's own commands get write_bytes' byte
    // array as bytes, and repeated members of their entries as written.
    ReadBody body = name.starts_with(kPluginPrefix) ? read_json_body(*call.body, kMaxBodyDepth)
                                                   : read_command_body(*call.body);
    switch (body.check) {
      case BodyCheck::not_json: respond(failure(invalid_body_text(name))); return true;
      case BodyCheck::too_deep: respond(failure(too_deep_body_text(name))); return true;
      case BodyCheck::json: break;
    }
    call.body.reset();
    args = std::move(body.args);
  } else {
    respond(failure(invalid_body_text(name)));
    return true;
  }

  try {
    route(std::move(name), std::move(args), origin, respond, std::move(events));
  } catch (const std::exception& e) {
    respond(failure(e.what()));
  } catch (...) {
    respond(failure("unexpected failure"));
  }
  return true;
}

void Bridge::route(std::string name, CommandArgs args, const CallOrigin& origin, Responder respond,
                   std::shared_ptr<EventSink> events) {
  if (!name.starts_with(kPluginPrefix)) {
    CommandRequest request{name, std::move(args), respond, std::move(events)};
    if (!handler_ || !handler_(std::move(request))) respond(failure(command_not_found_text(name)));
    return;
  }

  if (!check_grant(grants_, name, origin.window_label, origin.page_is_local)) {
    respond(failure(acl_refusal_text(name)));
    return;
  }
  const std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
  const size_t bar = rest.find('|');
  PluginService* service = nullptr;
  if (bar != std::string_view::npos) {
    auto it = services_.find(rest.substr(0, bar));
    if (it != services_.end()) service = it->second;
  }
  if (service) {
    PluginRequest request{std::string(rest.substr(bar + 1)), name, std::move(args), respond};
    if (service->handle(request)) return;
  }
  respond(failure(command_not_found_text(name)));
}

}  // namespace velmora::shell
