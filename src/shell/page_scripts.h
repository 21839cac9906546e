#pragma once
// The start-up script of every page of the shell's own scheme: it publishes the frozen
// `window.velmoraShell` object (invoke, callbacks, and what the services add). Its code is the
// front end's web/injected/bridgeStart.js, embedded when the program is built.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

// The name of the page→host message channel.
inline constexpr const char* kBridgeChannel = "velmora";

// The script's own text: one function expression of the channel's name, the command key and
// the services' start-up code.
std::string_view bridge_start_source();

// The script as injected: that function called with the channel, `command_key` and one function
// of (shell, invoke) per service script, in order.
std::string bridge_start_script(const std::string& command_key, const std::vector<std::string>& service_scripts);

}  // namespace velmora::shell
