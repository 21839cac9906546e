#pragma once
// Helpers for the host tests: a temporary folder, a call through the host's command table,
// small file helpers and a child-process run of the test tool.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/json.h"
#include "platform/path_walk.h"

namespace velmora::testing {

// A fresh folder under the temp folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// One call through a table holding the host's commands, as the bridge makes it (the
// arguments read from their JSON text as the bridge reads them). A name the
// table does not take gives "Command {name} not found", as the bridge answers it.
Answer call_host(const std::string& name, const Json& args);
// The same through a table whose file commands never enter `denied`.
Answer call_host_denying(const DeniedPlaces& denied, const std::string& name, const Json& args);
// The same with the arguments' JSON text exactly as given (white space and all).
Answer call_host_text(const std::string& name, const std::string& args_text);
Answer call_host_raw_bytes(const std::string& name);

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};
// Runs the test tool ($VELMORA_INVOKE) with COMMAND and JSON-ARGS in a child process, with the
// given environment variables replaced and standard input read from `stdin_path` when given.
ProcessResult run_invoke(const std::string& command, const std::string& args_json,
                         const std::map<std::string, std::string>& env_overrides,
                         const std::string& stdin_path = "");
// The test tool's path ($VELMORA_INVOKE, else the one beside the test program), or empty.
std::string invoke_tool();

}  // namespace velmora::testing
