#pragma once
// The end-to-end tests' switches, read once at the entry of velmora-automation and nowhere
// else. VELMORA_AUTOMATION=1 lets WebDriver drive the window; only with it,
// VELMORA_TEST_DIALOG_ANSWERS names the dialog answers file (dialog_answers.h) and
// VELMORA_TEST_TLS_CERT a PEM certificate trusted for the loopback service.
#include <functional>
#include <optional>
#include <string>

#include "shell/shell_setup.h"

namespace velmora::shell {

struct TestSwitches {
  bool automation = false;
  std::optional<std::string> dialog_answers_file;
  std::optional<std::string> tls_certificate_file;
};

using EnvironmentLookup = std::function<const char*(const char* name)>;

// Empty values count as unset.
TestSwitches read_test_switches(const EnvironmentLookup& lookup);

// The program's parts, with those of the switches that are on in their place: WebDriver's
// views (with the certificate, if one is named) and the scripted dialogs.
ShellSetup automation_setup(const TestSwitches& switches);

}  // namespace velmora::shell
