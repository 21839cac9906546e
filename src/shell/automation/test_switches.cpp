#include "shell/automation/test_switches.h"

#include <string_view>

#include "shell/automation/dialog_answers.h"
#include "shell/automation/test_certificate.h"

namespace velmora::shell {

TestSwitches read_test_switches(const EnvironmentLookup& lookup) {
  auto value = [&lookup](const char* name) -> std::optional<std::string> {
    const char* text = lookup(name);
    if (!text || !*text) return std::nullopt;
    return std::string(text);
  };
  TestSwitches switches;
  switches.automation = value("VELMORA_AUTOMATION") == std::optional<std::string>("1");
  if (!switches.automation) return switches;
  switches.dialog_answers_file = value("VELMORA_TEST_DIALOG_ANSWERS");
  switches.tls_certificate_file = value("VELMORA_TEST_TLS_CERT");
  return switches;
}

TestHooks test_hooks(const TestSwitches& switches) {
  TestHooks hooks;
  hooks.webdriver = switches.automation;
  if (switches.dialog_answers_file) {
    hooks.dialog_answers = [answers = DialogAnswers(*switches.dialog_answers_file)](std::string_view kind) {
      return answers.take(kind);
    };
  }
  if (switches.tls_certificate_file) {
    hooks.prepare_web_context = [file = *switches.tls_certificate_file](WebKitWebContext* context) {
      trust_test_certificate(context, file);
    };
    hooks.page_policy = policy_admitting_test_service;
  }
  return hooks;
}

}  // namespace velmora::shell
