#include "platform/utf8.h"

#include <cstdint>

namespace velmora {
namespace {

// What a lead byte asks of the bytes after it: how many continuation bytes, and the range of
// the first one (which rules out overlong forms, surrogates and values above U+10FFFF).
struct LeadRule {
  size_t continuation = 0;
  uint8_t lo = 0x80, hi = 0xBF;
  bool valid = true;
};

LeadRule lead_rule(uint8_t b0) {
  if (b0 < 0x80) return {0, 0x80, 0xBF, true};
  if (b0 >= 0xC2 && b0 <= 0xDF) return {1, 0x80, 0xBF, true};
  if (b0 >= 0xE0 && b0 <= 0xEF) return {2, static_cast<uint8_t>(b0 == 0xE0 ? 0xA0 : 0x80), static_cast<uint8_t>(b0 == 0xED ? 0x9F : 0xBF), true};
  if (b0 >= 0xF0 && b0 <= 0xF4) return {3, static_cast<uint8_t>(b0 == 0xF0 ? 0x90 : 0x80), static_cast<uint8_t>(b0 == 0xF4 ? 0x8F : 0xBF), true};
  return {0, 0x80, 0xBF, false};
}

// Continuation bytes after s[i] that fit the lead byte's rule, up to the number it asks for.
size_t fitting_continuations(std::string_view s, size_t i, const LeadRule& rule) {
  size_t k = 1;
  for (; k <= rule.continuation && i + k < s.size(); ++k) {
    const uint8_t b = static_cast<uint8_t>(s[i + k]);
    if (b < (k == 1 ? rule.lo : 0x80) || b > (k == 1 ? rule.hi : 0xBF)) break;
  }
  return k - 1;
}

}  // namespace

size_t utf8_sequence_length(std::string_view s, size_t i) {
  const LeadRule rule = lead_rule(static_cast<uint8_t>(s[i]));
  if (!rule.valid) return 0;
  if (fitting_continuations(s, i, rule) != rule.continuation) return 0;
  return rule.continuation + 1;
}

size_t valid_utf8_prefix(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) return i;
    i += n;
  }
  return i;
}

bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

size_t append_valid_utf8(std::string& out, std::string_view bytes, bool more_follows) {
  for (size_t i = 0; i < bytes.size();) {
    // Valid text is copied a run at a time.
    const size_t run = i;
    for (size_t n; i < bytes.size() && (n = utf8_sequence_length(bytes, i)) > 0;) i += n;
    out.append(bytes.substr(run, i - run));
    if (i == bytes.size()) break;
    const LeadRule rule = lead_rule(static_cast<uint8_t>(bytes[i]));
    const size_t fitting = rule.valid ? fitting_continuations(bytes, i, rule) : 0;
    // Cut short by the end of this piece: the bytes after it decide.
    if (more_follows && rule.valid && i + 1 + fitting == bytes.size()) return i;
    // The maximal prefix of the broken sequence becomes one U+FFFD.
    out.append("\xEF\xBF\xBD");
    i += 1 + fitting;
  }
  return bytes.size();
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_valid_utf8(out, bytes, false);
  return out;
}

}  // namespace velmora
