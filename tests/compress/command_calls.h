#pragma once
// Calling a command through a command table as the bridge does, and collecting its events.
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/dispatcher.h"
#include "host/json.h"

namespace velmora::fixtures {

struct RecordedEvent {
  std::string event;
  Json payload;
  std::string payload_text;
};

class RecordingSink : public EventSink {
 public:
  void emit(const std::string& event, const std::string& payload_json) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(RecordedEvent{event, Json::parse(payload_json), payload_json});
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

struct CallOutcome {
  Answer answer;
  std::vector<RecordedEvent> events;
  bool answered_on_calling_thread = false;
};

inline CommandTable compress_table(const DeniedPlaces& denied) {
  CommandTable table;
  register_compress_commands(table, denied);
  return table;
}

// Dispatches one request through a table, and waits (bounded) for its one answer.
inline CallOutcome call_through(const CommandTable& table, const std::string& name, const Json& args) {
  struct Shared {
    std::promise<Answer> answer;
    std::thread::id answering_thread;
  };
  auto shared = std::make_shared<Shared>();
  std::future<Answer> answered = shared->answer.get_future();
  auto sink = std::make_shared<RecordingSink>();

  CommandRequest request;
  request.name = name;
  request.args.value = args;
  request.events = sink;
  request.respond = [shared](Answer answer) {
    shared->answering_thread = std::this_thread::get_id();
    shared->answer.set_value(std::move(answer));
  };
  if (!table.dispatch(std::move(request))) {
    return CallOutcome{failure(command_not_found_text(name)), {}, true};
  }
  if (answered.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    return CallOutcome{failure("no answer within two minutes"), sink->events(), false};
  }
  CallOutcome outcome;
  outcome.answer = answered.get();
  outcome.events = sink->events();
  outcome.answered_on_calling_thread = shared->answering_thread == std::this_thread::get_id();
  return outcome;
}

// The same through a table of the compress commands that never enter `denied`.
inline CallOutcome call_command_denying(const DeniedPlaces& denied, const std::string& name, const Json& args) {
  return call_through(compress_table(denied), name, args);
}

// The same through a table that denies nothing.
inline CallOutcome call_command(const std::string& name, const Json& args) {
  return call_command_denying(DeniedPlaces{}, name, args);
}

}  // namespace velmora::fixtures
