#include "host/dispatcher.h"

#include <exception>

#include "host/worker_pool.h"

namespace velmora {

void CommandTable::add_sync(std::string name, SyncBody body) {
  entries_[std::move(name)] = Entry{std::move(body), false, nullptr};
}

void CommandTable::add_on_worker(std::string name, SyncBody body) {
  entries_[std::move(name)] = Entry{std::move(body), true, nullptr};
}

void CommandTable::add_async(std::string name, AsyncBody body) {
  entries_[std::move(name)] = Entry{nullptr, true, std::move(body)};
}

bool CommandTable::has(const std::string& name) const { return entries_.count(name) > 0; }

bool CommandTable::runs_on_worker(std::string_view name) const {
  auto it = entries_.find(name);
  return it != entries_.end() && it->second.on_worker;
}

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

bool CommandTable::dispatch(CommandRequest request) const {
  auto it = entries_.find(request.name);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;

  if (entry.async) {
    AsyncBody body = entry.async;
    run_on_worker([body = std::move(body), request = std::move(request)]() mutable {
      Answer answer;
      try {
        answer = body(request.args, *request.events);
      } catch (const std::exception& e) {
        answer = failure(std::string("compression task failed: ") + e.what());
      } catch (...) {
        answer = failure("compression task failed: unknown error");
      }
      request.respond(std::move(answer));
    });
    return true;
  }

  if (entry.on_worker) {
    // The answer goes back through the request's responder, which the bridge hands to the
    // main loop.
    run_on_worker([body = entry.sync, request = std::move(request)]() mutable {
      request.respond(answer_of([&] { return body(request.args); }));
    });
    return true;
  }

  request.respond(answer_of([&] { return entry.sync(request.args); }));
  return true;
}

}  // namespace velmora
