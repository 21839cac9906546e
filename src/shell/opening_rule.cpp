#include "shell/opening_rule.h"

#include <glib.h>

#include <array>

namespace velmora::shell {
namespace {

bool is_word_character(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    default:
      return c == 0x200C || c == 0x200D;  // joiners count as word characters too
  }
}

}  // namespace

bool opening_rule_allows(std::string_view target) {
  static constexpr std::array<std::string_view, 4> prefixes{"mailto:", "tel:", "http://", "https://"};
  if (!g_utf8_validate(target.data(), static_cast<gssize>(target.size()), nullptr)) return false;
  for (std::string_view prefix : prefixes) {
    if (!target.starts_with(prefix)) continue;
    std::string_view rest = target.substr(prefix.size());
    if (rest.empty()) return false;
    const char* first = rest.data();
    if (!is_word_character(g_utf8_get_char(first))) return false;
    const char* second = g_utf8_next_char(first);
    const size_t second_at = static_cast<size_t>(second - rest.data());
    // "\w+.+": a second character is needed, and "." takes anything but a line feed; a longer
    // run of word characters never helps, since it only moves the same test further on.
    if (second_at >= rest.size()) return false;
    if (rest[second_at] != '\n') return true;
    return false;
  }
  return false;
}

}  // namespace velmora::shell
