#pragma once
// The web view's profile in its two halves below a test's folder, denied, beside a folder
// outside that holds links into it: where every test of the profile's deny starts.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path_walk.h"

namespace velmora::test_files {

struct ProfilePlaces {
  std::string root;  // the real path of the test's folder, even if the temp folder is a link
  std::string data = root + "/data", cache = root + "/cache", outside = root + "/outside";
  std::string profile = data + "/webview", profile_cache = cache + "/webview";
  DeniedPlaces denied{{profile, profile_cache}};

  // Links outside: to the data half, to the data folder, and a relative one to the cache half.
  explicit ProfilePlaces(const std::filesystem::path& folder)
      : root(std::filesystem::canonical(folder).string()) {
    namespace fs = std::filesystem;
    for (const std::string& made : {profile + "/inside", profile_cache, data + "/logs", outside}) fs::create_directories(made);
    fs::create_directory_symlink(profile, outside + "/to_profile");
    fs::create_directory_symlink("../cache/webview", outside + "/rel_cache");
    fs::create_directory_symlink(data, outside + "/to_data");
  }

  // Every way a path may take to `rel` inside either half: as it is, through "..", through each
  // link, relative to `outside` (the working folder such a test sets), and through /proc; and
  // last, through the data half and out again to `rel` in the data folder beside it.
  std::vector<std::string> ways_into(const std::string& rel) const {
    return {
        profile + "/" + rel,
        profile_cache + "/" + rel,
        data + "/logs/../webview/" + rel,
        cache + "/./webview/../webview/" + rel,
        outside + "/to_profile/" + rel,
        outside + "/rel_cache/" + rel,
        outside + "/to_data/webview/" + rel,
        "to_profile/" + rel,
        "../cache/webview/" + rel,
        "/proc/self/cwd/rel_cache/" + rel,
        profile + "/inside/../../" + rel,
    };
  }
};

}  // namespace velmora::test_files
