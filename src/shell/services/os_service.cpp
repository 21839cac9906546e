#include "shell/services/os_service.h"

#include <glib.h>
#include <sys/utsname.h>

#include "shell/json_text.h"

namespace velmora::shell {
namespace {

constexpr const char* program_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

}  // namespace

OsInfo read_os_info() {
  OsInfo info{"\n", "linux", "linux", "linux", "", program_arch(), ""};
  struct utsname names {};
  if (uname(&names) == 0) info.version = names.release;
  return info;
}

std::string locale_tag(std::string_view posix_locale) {
  std::string_view name = posix_locale.substr(0, posix_locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::string tag(name);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

bool OsService::handle(PluginRequest& request) {
  const std::string& command = request.command;
  Json value;
  if (command == "platform") {
    value = info_.platform;
  } else if (command == "os_type") {
    value = info_.type;
  } else if (command == "family") {
    value = info_.family;
  } else if (command == "version") {
    value = info_.version;
  } else if (command == "arch") {
    value = info_.arch;
  } else if (command == "exe_extension") {
    value = info_.exe_extension;
  } else if (command == "locale") {
    const gchar* const* names = g_get_language_names();
    const std::string tag = names && names[0] ? locale_tag(names[0]) : std::string();
    value = tag.empty() ? Json(nullptr) : Json(tag);
  } else if (command == "hostname") {
    value = g_get_host_name();
  } else {
    return false;
  }
  request.respond(success_json(json_text(value)));
  return true;
}

std::string OsService::page_script() const {
  Json constants = Json::object();
  constants["eol"] = info_.eol;
  constants["type"] = info_.type;
  constants["platform"] = info_.platform;
  constants["family"] = info_.family;
  constants["version"] = info_.version;
  constants["arch"] = info_.arch;
  constants["exeExtension"] = info_.exe_extension;
  return "shell.os = Object.freeze(" + json_text(constants) + ");\n";
}

}  // namespace velmora::shell
