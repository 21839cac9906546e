#include "host_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "host/dispatcher.h"
#include "host/json_body.h"

extern char** environ;

namespace velmora::testing {
namespace {

class DiscardEvents : public EventSink {
 public:
  void emit(const std::string&, const std::string&) override {}
};

Answer dispatch(const CommandTable& table, const std::string& name, CommandArgs args) {
  std::promise<Answer> answered;
  std::future<Answer> answer = answered.get_future();
  CommandRequest request;
  request.name = name;
  request.args = std::move(args);
  request.events = std::make_shared<DiscardEvents>();
  request.respond = [&answered](Answer a) { answered.set_value(std::move(a)); };
  if (!table.dispatch(std::move(request))) return failure(command_not_found_text(name));
  return answer.get();
}

CommandTable host_table(const DeniedPlaces& denied) {
  CommandTable table;
  register_host_commands(table, denied);
  return table;
}

const CommandTable& plain_host_table() {
  static const CommandTable table = host_table(DeniedPlaces{});
  return table;
}

Answer dispatch(const std::string& name, CommandArgs args) { return dispatch(plain_host_table(), name, std::move(args)); }

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-host-test.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Answer call_host(const std::string& name, const Json& args) { return call_host_text(name, args.dump()); }

namespace {

// The body read as the bridge reads it, then handed to the table.
Answer call_table_text(const CommandTable& table, const std::string& name, const std::string& args_text) {
  ReadBody body = read_command_body(args_text);
  if (body.check == BodyCheck::not_json) return failure(invalid_body_text(name));
  if (body.check == BodyCheck::too_deep) return failure(too_deep_body_text(name));
  return dispatch(table, name, std::move(body.args));
}

}  // namespace

Answer call_host_denying(const DeniedPlaces& denied, const std::string& name, const Json& args) {
  return call_table_text(host_table(denied), name, args.dump());
}

Answer call_host_text(const std::string& name, const std::string& args_text) {
  return call_table_text(plain_host_table(), name, args_text);
}

Answer call_host_raw_bytes(const std::string& name) {
  CommandArgs command_args;
  command_args.is_raw_bytes = true;
  return dispatch(name, std::move(command_args));
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string invoke_tool() {
  if (const char* tool = std::getenv("VELMORA_INVOKE"); tool && *tool) return tool;
  // Run by hand: the tool is built next to the test program.
  std::error_code ec;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "velmora-invoke";
  if (!ec && access(beside.c_str(), X_OK) == 0) return beside.string();
  return "";
}

ProcessResult run_invoke(const std::string& command, const std::string& args_json,
                         const std::map<std::string, std::string>& env_overrides, const std::string& stdin_path) {
  const std::string tool = invoke_tool();
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!env_overrides.count(name)) env_text.push_back(entry);
  }
  for (const auto& [name, value] : env_overrides) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string arg0 = tool, arg1 = command, arg2 = args_json;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  if (!stdin_path.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdin_path.c_str(), O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    throw std::runtime_error("cannot start " + tool);
  }
  ProcessResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result;
}

}  // namespace velmora::testing
