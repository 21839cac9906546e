#include "shell/web_view_profile.h"

#include "platform/files.h"

namespace velmora::shell {

WebViewProfile web_view_profile(const AppFolders& folders) {
  auto half = [](const std::string& folder) {
    return walk_path(join_path(folder, kWebViewProfileFolder), PathEnd::follow).real_path;
  };
  return WebViewProfile{half(folders.local_data), half(folders.cache)};
}

}  // namespace velmora::shell
