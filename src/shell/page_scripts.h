#pragma once
// The start-up script of every page of the shell's own scheme: it publishes the frozen
// `window.velmoraShell` object (invoke, callbacks, and what the services add).
#include <string>
#include <vector>

namespace velmora::shell {

// The name of the page→host message channel.
inline constexpr const char* kBridgeChannel = "velmora";

std::string bridge_start_script(const std::string& command_key, const std::vector<std::string>& service_scripts);

}  // namespace velmora::shell
