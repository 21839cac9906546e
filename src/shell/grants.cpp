#include "shell/grants.h"

#include <stdexcept>

namespace velmora::shell {

std::string plugin_command_key(std::string_view service, std::string_view command) {
  std::string key(kPluginPrefix);
  key += service;
  key += '|';
  key += command;
  return key;
}

GrantTable GrantTable::from_json(const Json& data) {
  const Json& grant = data.at("grant");
  CommandGrant prototype;
  for (const auto& pattern : grant.at("windows")) prototype.window_patterns.push_back(pattern.get<std::string>());
  const std::string origin = grant.at("origin").get<std::string>();
  if (origin != "local") throw std::runtime_error("unknown grant origin " + origin);
  prototype.local_pages_only = true;

  GrantTable table;
  for (const auto& [service, commands] : data.at("commands").items()) {
    for (const auto& command : commands) {
      table.grants_[plugin_command_key(service, command.get<std::string>())].push_back(prototype);
    }
  }
  return table;
}

const std::vector<CommandGrant>* GrantTable::find(std::string_view key) const {
  auto it = grants_.find(key);
  return it == grants_.end() ? nullptr : &it->second;
}

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with backtracking to the last "*".
  size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p;
      ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool check_grant(const GrantTable& table, std::string_view key, std::string_view window_label, bool page_is_local) {
  const auto* grants = table.find(key);
  if (!grants) return false;
  for (const auto& grant : *grants) {
    if (grant.local_pages_only && !page_is_local) continue;
    for (const auto& pattern : grant.window_patterns) {
      if (window_pattern_matches(pattern, window_label)) return true;
    }
  }
  return false;
}

std::string acl_refusal_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace velmora::shell
