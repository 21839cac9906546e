#include "shell/security_policy.h"

#include <algorithm>

namespace velmora::shell {

std::string policy_text(const SecurityPolicy& policy) {
  std::string text;
  for (const auto& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

std::string policy_with_script_hashes(const SecurityPolicy& policy, std::span<const HashSource> hashes) {
  SecurityPolicy served = policy;
  auto script_src = std::find_if(served.begin(), served.end(),
                                 [](const PolicyDirective& d) { return d.name == "script-src"; });
  if (script_src == served.end()) {
    served.push_back(PolicyDirective{"script-src", {}});
    script_src = served.end() - 1;
  }
  for (const auto& hash : hashes) {
    if (hash.kind != HashKind::Script || hash.text.empty()) continue;
    std::string source(hash.text);
    if (std::find(script_src->sources.begin(), script_src->sources.end(), source) == script_src->sources.end()) {
      script_src->sources.push_back(std::move(source));
    }
  }
  return policy_text(served);
}

SecurityPolicy policy_with_source(const SecurityPolicy& policy, std::string_view name, const std::string& source) {
  SecurityPolicy changed = policy;
  auto directive =
      std::find_if(changed.begin(), changed.end(), [name](const PolicyDirective& d) { return d.name == name; });
  if (directive == changed.end()) return changed;
  if (std::find(directive->sources.begin(), directive->sources.end(), source) == directive->sources.end()) {
    directive->sources.push_back(source);
  }
  return changed;
}

}  // namespace velmora::shell
