#include "shell/page_scripts.h"

#include "shell/json_text.h"

namespace velmora::shell {

std::string bridge_start_script(const std::string& command_key, const std::vector<std::string>& service_scripts) {
  // The values go in as JSON texts, so no key can end its string and add code; the services'
  // code is the program's own.
  std::string script = "\"use strict\";\n(";
  script += bridge_start_source();
  script += "\n)(" + json_text(Json(kBridgeChannel)) + ", " + json_text(Json(command_key)) + ", [\n";
  for (const auto& part : service_scripts) script += "function (shell, invoke) {\n" + part + "\n},\n";
  script += "]);\n";
  return script;
}

}  // namespace velmora::shell
