#pragma once
// The table of the program's own commands and the dispatch of one request.
#include <functional>
#include <map>
#include <string>

#include "host/command.h"
#include "platform/path_walk.h"

namespace velmora {

// A synchronous body: reads its own arguments (host/args.h) and gives one answer; it may move
// out what it reads (a large byte array).
using SyncBody = std::function<Answer(CommandArgs&)>;
// An asynchronous body: runs on a worker thread; it may send events through the sink.
using AsyncBody = std::function<Answer(const CommandArgs&, EventSink&)>;

class CommandTable {
 public:
  void add_sync(std::string name, SyncBody body);
  void add_async(std::string name, AsyncBody body);
  bool has(const std::string& name) const;

  // False when the name is none of the table's (the request is then dropped unanswered and
  // the caller answers "Command {name} not found"). True when the request was taken: it is
  // answered exactly once, at once or later from a worker thread.
  bool dispatch(CommandRequest request) const;

 private:
  struct Entry {
    SyncBody sync;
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
