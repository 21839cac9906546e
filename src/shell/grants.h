#pragma once
// The permission grants of the shell's own service commands ("plugin:SERVICE|COMMAND").
// The program's own commands are never checked against them.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/json.h"

namespace velmora::shell {

struct CommandGrant {
  std::vector<std::string> window_patterns;
  bool local_pages_only = true;  // only pages served by the shell's own scheme
};

class GrantTable {
 public:
  // {"grant": {"windows": [...], "origin": "local"}, "commands": {"service": ["command", ...]}};
  // a command listed twice gets the grant twice. Throws std::runtime_error on other shapes.
  static GrantTable from_json(const Json& data);

  const std::vector<CommandGrant>* find(std::string_view key) const;
  size_t size() const { return grants_.size(); }
  const std::map<std::string, std::vector<CommandGrant>, std::less<>>& entries() const { return grants_; }

 private:
  std::map<std::string, std::vector<CommandGrant>, std::less<>> grants_;
};

inline constexpr std::string_view kPluginPrefix = "plugin:";

// "plugin:SERVICE|COMMAND" for a service's command.
std::string plugin_command_key(std::string_view service, std::string_view command);

// Allowed when the table holds the key and one of its grants names the window and admits the page.
bool check_grant(const GrantTable& table, std::string_view key, std::string_view window_label, bool page_is_local);

// "Command {key} not allowed by ACL"
std::string acl_refusal_text(std::string_view key);

// A window pattern: "*" matches any run of characters, "?" one character, everything else itself.
bool window_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace velmora::shell
