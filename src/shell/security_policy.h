#pragma once
// The page security policy: directives in order, each with its sources in order.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/embedded_files.h"

namespace velmora::shell {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

using SecurityPolicy = std::vector<PolicyDirective>;

// Directives joined by "; ", each its name and its sources separated by single blanks.
std::string policy_text(const SecurityPolicy& policy);

// The policy as the page is served with it: the page's script hashes appended to
// "script-src" (a "script-src" directive is added when the policy has none).
std::string policy_with_script_hashes(const SecurityPolicy& policy, std::span<const HashSource> hashes);

// The policy with `source` appended to the directive `name` when that directive exists and
// lacks it; otherwise the policy unchanged (a missing directive falls back to "default-src",
// which stays as it is).
SecurityPolicy policy_with_source(const SecurityPolicy& policy, std::string_view name, const std::string& source);

}  // namespace velmora::shell
