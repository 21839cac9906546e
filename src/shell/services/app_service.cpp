#include "shell/services/app_service.h"

#include "shell/json_text.h"

namespace velmora::shell {

bool AppService::handle(PluginRequest& request) {
  const std::string* value = nullptr;
  if (request.command == "name") value = &product_name_;
  if (request.command == "version") value = &version_;
  if (request.command == "identifier") value = &identifier_;
  if (!value) return false;
  request.respond(success_json(json_text(Json(*value))));
  return true;
}

}  // namespace velmora::shell
