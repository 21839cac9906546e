#pragma once
// OS information: constants published to every page, and the same as query commands.
#include <string>

#include "shell/plugin_service.h"

namespace velmora::shell {

struct OsInfo {
  std::string eol;
  std::string type;
  std::string platform;
  std::string family;
  std::string version;  // the kernel release
  std::string arch;
  std::string exe_extension;
};

// Read once; the kernel release comes from uname.
OsInfo read_os_info();

// "en_US.UTF-8" → "en-US"; nothing for the "C" and "POSIX" locales.
std::string locale_tag(std::string_view posix_locale);

class OsService : public PluginService {
 public:
  OsService() : info_(read_os_info()) {}
  explicit OsService(OsInfo info) : info_(std::move(info)) {}

  std::string name() const override { return "os"; }
  bool handle(PluginRequest& request) override;
  std::string page_script() const override;

 private:
  OsInfo info_;
};

}  // namespace velmora::shell
