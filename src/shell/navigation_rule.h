#pragma once
// What the main window may show: only the application's own origin. Every other navigation
// (a clicked or dropped link, a script setting location, a file) is refused and the page stays;
// links with target "_blank" go to the default handler through the shell service instead.
#include <string_view>

namespace velmora::shell {

// `origin` is the shell's own, "velmora://localhost": true for that origin and paths below it.
bool navigation_stays_in_window(std::string_view uri, std::string_view origin);

}  // namespace velmora::shell
