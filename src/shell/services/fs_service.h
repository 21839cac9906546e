#pragma once
// File access for the page, inside the file scope (never the web view's own profile folder).
#include <string>

#include "shell/file_scope.h"
#include "shell/plugin_service.h"

namespace velmora::shell {

// "Path {path} is outside the file system scope"
std::string scope_refusal_text(std::string_view path);

class FsService : public PluginService {
 public:
  explicit FsService(FileScope scope) : scope_(std::move(scope)) {}

  std::string name() const override { return "fs"; }
  bool handle(PluginRequest& request) override;

 private:
  Answer exists(const CommandArgs& args) const;
  Answer mkdir(const CommandArgs& args) const;
  Answer read_dir(const CommandArgs& args) const;
  Answer read_file(const CommandArgs& args, bool as_text) const;
  Answer write_file(const CommandArgs& args) const;
  Result<std::string> scoped_path(const CommandArgs& args, const char* command) const;

  FileScope scope_;
};

}  // namespace velmora::shell
