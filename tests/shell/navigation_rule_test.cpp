// The main window shows only the application's own origin.
#include <gtest/gtest.h>

#include "shell/navigation_rule.h"

namespace velmora::shell {
namespace {

constexpr std::string_view kOrigin = "velmora://localhost";

TEST(NavigationRule, OnlyTheOwnOriginStaysInTheWindow) {
  struct Case {
    const char* uri;
    bool stays;
  };
  const Case cases[] = {
      {"velmora://localhost/index.html", true},
      {"velmora://localhost/assets/index-abc.js", true},
      {"velmora://localhost", true},
      {"velmora://localhost/", true},
      {"velmora://localhost/index.html#/events", true},
      {"velmora://localhost?x=1", true},
      {"https://example.com/", false},
      {"http://127.0.0.1:3000/", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"velmora://localhost.example.com/", false},
      {"velmora://localhost:8080/index.html", false},
      {"velmora://localhostx/", false},
      {"velmora://other/index.html", false},
      {"VELMORA://localhost/index.html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation_stays_in_window(c.uri, kOrigin), c.stays) << c.uri;
}

}  // namespace
}  // namespace velmora::shell
