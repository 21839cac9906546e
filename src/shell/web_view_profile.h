#pragma once
// Where the web view keeps its profile, and the places no path from the page may reach.
#include <string>
#include <string_view>

#include "platform/path_walk.h"
#include "shell/file_scope.h"

namespace velmora::shell {

// The name of the profile's folder in each half.
inline constexpr std::string_view kWebViewProfileFolder = "webview";

// The profile, in two halves: its data (web storage, cookies) in the local-data folder and its
// caches (HSTS storage, HTTP cache) in the cache folder. Each is the real folder, its links
// resolved (a folder not made yet is where it would be), so the web view is given exactly
// what is denied.
struct WebViewProfile {
  std::string data;
  std::string cache;
  // Both halves, as places that the walk of a path from the page never enters: the file
  // service's and the program's own file commands' alike.
  DeniedPlaces denied() const { return DeniedPlaces{{data, cache}}; }
};

WebViewProfile web_view_profile(const AppFolders& folders);

}  // namespace velmora::shell
