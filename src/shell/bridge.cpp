/*
 * Carries a page's command call from the key check to a single answer. handle checks the key,
 * wraps the responder to answer once, and reads the JSON body on a worker or on the window's
 * thread. route then sends the call to the program's handler or to a plugin service. Replies
 * waiting across threads are kept by number in PendingReplies. main_loop_responder brings any
 * answer back to the main loop and releases a reply that is never answered.
 */
#include "shell/bridge.h"

#include <atomic>
#include <exception>

#include "host/dispatcher.h"
#include "host/worker_pool.h"
#include "shell/command_key.h"
#include "shell/main_loop.h"

namespace velmora::shell {

// The shared string owns the text; text_ views its buffer, which stays in place when the pointer
// moves into owner_.
HeldText::HeldText(std::string text) {
  auto held = std::make_shared<const std::string>(std::move(text));
  text_ = *held;
  owner_ = std::move(held);
}

// owner_ calls release on data when its last copy goes.
HeldText::HeldText(char* data, size_t size, void (*release)(void*)) : owner_(data, release), text_(data, size) {}

Responder one_shot(Responder respond) {
  // The flag is shared by every copy, and exchange makes only the first answer pass, even when
  // copies answer from different threads.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [respond = std::move(respond), answered](Answer answer) {
    if (!answered->exchange(true)) respond(std::move(answer));
  };
}

uint64_t PendingReplies::add(Give give) {
  // Ids start at 1 and only grow, so a dropped id is never handed out again.
  const uint64_t id = next_id_++;
  replies_.emplace(id, std::move(give));
  return id;
}

void PendingReplies::answer(uint64_t id, Answer answer) {
  auto it = replies_.find(id);
  if (it == replies_.end()) return;
  // The reply is taken out before give runs, so a second answer for the same id, even one from
  // inside give, finds nothing.
  Give give = std::move(it->second);
  replies_.erase(it);
  give(std::move(answer));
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
  // A ticket whose responder never answered releases its reply on the main thread, where what the
  // reply holds lives.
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
    // Moved on, never copied: a byte array's text may be tens of megabytes.
    run_on_main([replies = ticket->replies, id = ticket->id, answer = std::move(answer)]() mutable {
      replies->answer(id, std::move(answer));
    });
  };
}

Bridge::Bridge(std::string command_key, const GrantTable& grants, CommandHandler handler, Diagnostic diagnostic)
    : key_(std::move(command_key)), grants_(grants), handler_(std::move(handler)), diagnostic_(std::move(diagnostic)) {}

void Bridge::add_service(PluginService& service) { services_[service.name()] = &service; }

namespace {

// The arguments of a body, or nothing once its refusal is answered.
std::optional<CommandArgs> read_body(const std::string& name, std::string_view body, bool plugin,
                                     const Responder& respond) {
  // The program's own commands get write_bytes' byte array as bytes, and repeated members of
  // their entries as written.
  ReadBody read = plugin ? read_json_body(body, kMaxBodyDepth) : read_command_body(body);
  switch (read.check) {
    // Each refusal is answered here, so a caller getting nothing only has to return.
    case BodyCheck::not_json: respond(failure(invalid_body_text(name))); return std::nullopt;
    case BodyCheck::too_deep: respond(failure(too_deep_body_text(name))); return std::nullopt;
    case BodyCheck::json: break;
  }
  return std::move(read.args);
}

// A failure escaping the bridge's own work still answers the call.
template <typename Work>
void answering_failures(const Responder& respond, Work work) {
  try {
    work();
  } catch (const std::exception& e) {
    respond(failure(e.what()));
  } catch (...) {
    respond(failure("unexpected failure"));
  }
}

}  // namespace

bool Bridge::handle(RawCall call, const CallOrigin& origin, Responder respond, std::shared_ptr<EventSink> events) {
  if (!call.key) {
    diagnostic_("velmora: dropped a command call that carried no command key");
    return false;
  }
  if (!command_key_matches(key_, *call.key)) {
    diagnostic_("velmora: dropped a command call with a wrong command key");
    return false;
  }
  // From here on, every path answers through respond, and only the first answer passes.
  respond = one_shot(std::move(respond));
  std::string name = call.name.value_or("");
  // A missing name reads as empty, which is not a plugin name, so it goes to the program's handler
  // and gets its not-found answer.
  const bool plugin = name.starts_with(kPluginPrefix);
  // A call carrying neither raw bytes nor a body is answered as an invalid body, not dropped.
  if (!call.bytes && !call.body) {
    respond(failure(invalid_body_text(name)));
    return true;
  }

  // Raw-byte calls and plugin names always stay on the window's thread, as does every call when
  // runs_on_worker is unset.
  if (!call.bytes && !plugin && handler_.runs_on_worker && handler_.runs_on_worker(name)) {
    // Read where the command runs, so the window's thread only hands the text on. The task
    // holds nothing of the bridge's: it may outlive a bridge made for one test.
    run_on_worker([dispatch = handler_.dispatch, name = std::move(name), body = std::move(*call.body), respond,
                   events = std::move(events)]() mutable {
      answering_failures(respond, [&] {
        std::optional<CommandArgs> args = read_body(name, body.view(), false, respond);
        body = HeldText(std::string());  // the text goes before the command runs
        if (!args) return;
        CommandRequest request{name, std::move(*args), respond, std::move(events)};
        if (!dispatch(std::move(request))) respond(failure(command_not_found_text(name)));
      });
    });
    return true;
  }

  answering_failures(respond, [&] {
    CommandArgs args;
    if (call.bytes) {
      // A raw byte body is not read: the request carries only this flag and empty arguments.
      args.is_raw_bytes = true;
    } else {
      std::optional<CommandArgs> read = read_body(name, call.body->view(), plugin, respond);
      // The body text is released once read, before the command is routed.
      call.body.reset();
      if (!read) return;
      args = std::move(*read);
    }
    route(std::move(name), std::move(args), origin, respond, std::move(events));
  });
  return true;
}

void Bridge::route(std::string name, CommandArgs args, const CallOrigin& origin, Responder respond,
                   std::shared_ptr<EventSink> events) {
  if (!name.starts_with(kPluginPrefix)) {
    CommandRequest request{name, std::move(args), respond, std::move(events)};
    if (!handler_.dispatch || !handler_.dispatch(std::move(request))) respond(failure(command_not_found_text(name)));
    return;
  }

  // Grants are checked on the full name, the window label and whether the page is local, before
  // any service is looked up, so a refused name reaches none.
  if (!check_grant(grants_, name, origin.window_label, origin.page_is_local)) {
    respond(failure(acl_refusal_text(name)));
    return;
  }
  const std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
  // For example, "plugin:dialog|open" selects the service "dialog" with command "open"; a name
  // without a bar finds no service and is answered as not found.
  const size_t bar = rest.find('|');
  PluginService* service = nullptr;
  if (bar != std::string_view::npos) {
    auto it = services_.find(rest.substr(0, bar));
    if (it != services_.end()) service = it->second;
  }
  if (service) {
    PluginRequest request{std::string(rest.substr(bar + 1)), name, std::move(args), respond};
    // A service that returns false for its command falls through to the not-found answer.
    if (service->handle(request)) return;
  }
  respond(failure(command_not_found_text(name)));
}

}  // namespace velmora::shell
