#pragma once
// The shell service's rule for what it may open with the default handler:
// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
#include <string_view>

namespace velmora::shell {

// True when the target starts with "mailto:", "tel:", "http://" or "https://", then a word
// character (a letter, digit or connector such as "_", in any script), then at least one more
// character that is not a line feed.
bool opening_rule_allows(std::string_view target);

}  // namespace velmora::shell
