#pragma once
// Application information: the configured name, version and identifier.
#include <string>

#include "shell/plugin_service.h"

namespace velmora::shell {

class AppService : public PluginService {
 public:
  AppService(std::string product_name, std::string version, std::string identifier)
      : product_name_(std::move(product_name)), version_(std::move(version)), identifier_(std::move(identifier)) {}

  std::string name() const override { return "app"; }
  bool handle(PluginRequest& request) override;

 private:
  std::string product_name_;
  std::string version_;
  std::string identifier_;
};

}  // namespace velmora::shell
