#include "host/dispatcher.h"

#include <exception>

#include "host/json_body.h"
#include "host/worker_pool.h"

namespace velmora {

void CommandTable::add_sync(std::string name, SyncBody body) {
  entries_[std::move(name)] = Entry{std::move(body), nullptr};
}

void CommandTable::add_sync_reading_text(std::string name, SyncBody body) {
  entries_[std::move(name)] = Entry{std::move(body), nullptr, true};
}

void CommandTable::add_async(std::string name, AsyncBody body) {
  entries_[std::move(name)] = Entry{nullptr, std::move(body)};
}

namespace {

// Every other body reads its arguments from the value; the text was checked to be JSON before.
void read_body_value(CommandArgs& args) {
  if (args.json_text.empty()) return;
  args.value = Json::parse(args.json_text);
  args.json_text = std::string();
}

}  // namespace

bool CommandTable::has(const std::string& name) const { return entries_.count(name) > 0; }

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

bool CommandTable::dispatch(CommandRequest request) const {
  auto it = entries_.find(request.name);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;
  if (!entry.reads_text) {
    try {
      read_body_value(request.args);
    } catch (const Json::exception&) {
      request.respond(failure(invalid_body_text(request.name)));
      return true;
    }
  }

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

  Answer answer;
  try {
    answer = entry.sync(request.args);
  } catch (const std::exception& e) {
    // A body should never throw; if a library does, the call still gets its one answer.
    answer = failure(e.what());
  } catch (...) {
    answer = failure("unexpected failure");
  }
  request.respond(std::move(answer));
  return true;
}

}  // namespace velmora
