// The entry of velmora-automation: the program as the end-to-end tests drive it, with the test
// switches read once here.
#include <cstdlib>

#include "app/entry.h"
#include "shell/automation/test_switches.h"

int main() {
  using namespace velmora::shell;
  velmora::enter(automation_setup(read_test_switches([](const char* name) { return std::getenv(name); })));
}
