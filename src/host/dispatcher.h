#pragma once
// The table of the program's own commands and the dispatch of one request.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/command.h"
#include "platform/path_walk.h"

namespace velmora {

// A body: reads its own arguments (host/args.h) and gives one answer; it may move out what it
// reads (a large byte array).
using SyncBody = std::function<Answer(CommandArgs&)>;
// The compression job's body: it may send events through the sink.
using AsyncBody = std::function<Answer(CommandArgs&, EventSink&)>;

class CommandTable {
 public:
  // Runs on the calling (window's) thread, inside the delivery of the call.
  void add_sync(std::string name, SyncBody body);
  // Runs on a worker of the pool and answers from there, so the window's thread only hands the
  // request on: for bodies whose work grows with a file. A body that throws is answered as a
  // synchronous one is.
  void add_on_worker(std::string name, SyncBody body);
  // Runs on a worker of the pool too; a body that throws is answered "compression task failed: …".
  void add_async(std::string name, AsyncBody body);
  bool has(const std::string& name) const;
  // The command runs on a worker (add_on_worker, add_async): its caller may read its body there
  // too, before it dispatches.
  bool runs_on_worker(std::string_view name) const;

  // False when the name is none of the table's (the request is then dropped unanswered and
  // the caller answers "Command {name} not found"). True when the request was taken: it is
  // answered exactly once, at once or later from a worker thread.
  bool dispatch(CommandRequest request) const;

 private:
  struct Entry {
    SyncBody sync;  // on the calling thread, or on a worker when `on_worker`
    bool on_worker = false;
    AsyncBody async;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

std::string command_not_found_text(const std::string& name);

// Every command of the program, as the bridge and the test tool use it. No command that takes a
// path from the page enters `denied_to_page`: the places it must not reach (the web view's
// profile). See host/given_paths.h.
CommandTable make_command_table(const DeniedPlaces& denied_to_page);

// Each subsystem adds its own commands. `denied_to_page` is a fixed value made at start, like the
// grants: the commands still keep nothing between calls.
void register_host_commands(CommandTable& table, const DeniedPlaces& denied_to_page);
void register_compress_commands(CommandTable& table, const DeniedPlaces& denied_to_page);
void register_report_commands(CommandTable& table, const DeniedPlaces& denied_to_page);

}  // namespace velmora
