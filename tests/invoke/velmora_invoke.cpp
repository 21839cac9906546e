// velmora-invoke COMMAND 'JSON-ARGS': runs one command through the program's dispatcher
// without a window. JSON-ARGS "-" reads the arguments from standard input (a large byte
// array does not fit on a command line). Answer JSON on stdout (exit 0) or the error text
// (exit 1); events on stderr, one JSON object per line; arguments that are not JSON: exit 2.
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "host/dispatcher.h"
#include "host/json.h"
#include "host/json_body.h"
#include "platform/process_start.h"

namespace {

class StderrEvents : public velmora::EventSink {
 public:
  void emit(const std::string& event, const std::string& payload_json) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::cerr << "{\"event\":" << velmora::Json(event).dump() << ",\"payload\":" << payload_json << "}"
              << std::endl;
  }

 private:
  std::mutex mutex_;
};

std::string read_standard_input() {
  std::string text;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) text.append(chunk, got);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::prepare_process();  // as the program starts
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: velmora-invoke COMMAND ['JSON-ARGS' | -]" << std::endl;
    return 2;
  }
  velmora::CommandArgs args;
  if (argc == 3) {
    // Read as the bridge reads a body.
    std::string text = argv[2];
    if (text == "-") text = read_standard_input();
    velmora::ReadBody body = velmora::read_command_body(text);
    if (body.check != velmora::BodyCheck::json) {
      std::cerr << "velmora-invoke: the arguments are not JSON (or nested too deep)" << std::endl;
      return 2;
    }
    text = std::string();
    args = std::move(body.args);
  }

  auto answered = std::make_shared<std::promise<velmora::Answer>>();
  std::future<velmora::Answer> answer_future = answered->get_future();
  velmora::CommandRequest request;
  request.name = argv[1];
  request.args = std::move(args);
  request.events = std::make_shared<StderrEvents>();
  request.respond = [answered](velmora::Answer answer) { answered->set_value(std::move(answer)); };

  // No place is denied here. The program denies its web view's profile to paths from the page;
  // this tool has no page, and whoever runs it already holds every right the deny keeps from one.
  const velmora::CommandTable table = velmora::make_command_table(velmora::DeniedPlaces{});
  if (!table.dispatch(std::move(request))) {
    std::cout << velmora::command_not_found_text(argv[1]) << std::endl;
    return 1;
  }
  const velmora::Answer answer = answer_future.get();
  std::cout << answer.text << std::endl;
  return answer.ok ? 0 : 1;
}
