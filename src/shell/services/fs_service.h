#pragma once
// File access for the page, inside the file scope (never the web view's own profile folder).
#include <optional>
#include <string>

#include "host/file_answer.h"
#include "host/result.h"
#include "platform/path_walk.h"
#include "shell/file_scope.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

// "Path {path} is outside the file system scope"
std::string scope_refusal_text(std::string_view path);

// Reads run on a worker of the command pool and answer from there: the service must outlive
// them, as the application's services live as long as the process.
class FsService : public PluginService {
 public:
  FsService() = default;
  FsService(FileScope scope, DeniedPlaces denied) : scope_(std::move(scope)), denied_(std::move(denied)) {}

  std::string name() const override { return "fs"; }
  bool handle(PluginRequest& request) override;
  void application_built(const AppContext& context) override;

 private:
  Answer exists(const CommandArgs& args) const;
  Answer mkdir(const CommandArgs& args) const;
  Answer read_dir(const CommandArgs& args) const;
  void read_on_worker(PluginRequest& request, AnswerForm form) const;
  Answer read_file(const CommandArgs& args, AnswerForm form) const;
  Answer write_file(const CommandArgs& args) const;
  // The path argument, absolute and free of NUL, while there is a scope.
  Result<std::string> path_arg(const CommandArgs& args, const char* command) const;
  // The path walked as the command's system call would walk it, refused unless what it
  // reaches, and every folder it makes, is inside the scope, and refused as soon as it would
  // enter a denied place.
  Result<WalkedPath> walk_in_scope(const std::string& path, PathEnd end) const;

  std::optional<FileScope> scope_;  // none until the context exists: every path refused
  DeniedPlaces denied_;             // the web view's profile
};

}  // namespace velmora::shell
