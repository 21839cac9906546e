#pragma once
// The per-launch command key: made from the system's random source, kept only in memory and in
// the start-up script of the shell's own pages.
#include <string>
#include <string_view>

namespace velmora::shell {

// 32 lower-case hex digits from 16 random bytes; throws std::runtime_error when the system's
// random source fails.
std::string make_command_key();

// Compares in time that does not depend on where the texts differ.
bool command_key_matches(std::string_view expected, std::string_view given);

}  // namespace velmora::shell
