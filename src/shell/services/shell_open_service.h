#pragma once
// Opens web addresses, "mailto:" and "tel:" targets with the desktop's default handler, and
// makes links with target "_blank" in the page do the same.
#include <functional>
#include <string>

#include "shell/plugin_service.h"

namespace velmora::shell {

// Hands a target that passed the opening rule to the desktop; answers when that is done.
using UriLauncher = std::function<void(const std::string& uri, Responder respond)>;

// The desktop's default handler (GIO).
UriLauncher default_uri_launcher();

// "Not allowed to open {target}: only http://, https://, mailto: and tel: targets are opened"
std::string opening_refusal_text(std::string_view target);

class ShellOpenService : public PluginService {
 public:
  explicit ShellOpenService(UriLauncher launcher = default_uri_launcher()) : launcher_(std::move(launcher)) {}

  std::string name() const override { return "shell"; }
  bool handle(PluginRequest& request) override;
  std::string page_script() const override;

 private:
  UriLauncher launcher_;
};

}  // namespace velmora::shell
