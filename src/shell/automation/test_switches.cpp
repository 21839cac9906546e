/*
 * Reads the test switches through an environment lookup and swaps in the automation parts they
 * turn on.
 */
#include "shell/automation/test_switches.h"

#include <string_view>

#include "shell/automation/scripted_dialogs.h"
#include "shell/automation/webdriver_views.h"

namespace velmora::shell {

TestSwitches read_test_switches(const EnvironmentLookup& lookup) {
  auto value = [&lookup](const char* name) -> std::optional<std::string> {
    const char* text = lookup(name);
    // Unset and empty values both come out as nothing.
    if (!text || !*text) return std::nullopt;
    return std::string(text);
  };
  TestSwitches switches;
  // Only exactly "1" turns automation on; "true" or "0" leave it off, and then the other two
  // switches are never read.
  switches.automation = value("VELMORA_AUTOMATION") == std::optional<std::string>("1");
  if (!switches.automation) return switches;
  switches.dialog_answers_file = value("VELMORA_TEST_DIALOG_ANSWERS");
  switches.tls_certificate_file = value("VELMORA_TEST_TLS_CERT");
  return switches;
}

ShellSetup automation_setup(const TestSwitches& switches) {
  ShellSetup setup = plain_shell_setup();
  // The certificate file goes to the WebDriver views even when it is none; they then trust nothing
  // and keep the built-in policy.
  if (switches.automation) setup.views = std::make_unique<WebDriverViews>(switches.tls_certificate_file);
  // From read_test_switches this is set only when automation is on, so scripted dialogs never come
  // without WebDriver views.
  if (switches.dialog_answers_file) {
    setup.dialogs = std::make_unique<ScriptedDialogs>(DialogAnswers(*switches.dialog_answers_file));
  }
  return setup;
}

}  // namespace velmora::shell
