#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "shell/app_context.h"
#include "shell/grants.h"

namespace velmora::shell {
namespace {

const AppContext& context() {
  static const auto built = create_app_context(builtin_embedded_files());
  return *built;
}

TEST(Grants, BuiltInTableHoldsEveryGrantedKey) {
  const GrantTable& grants = context().grants;
  EXPECT_EQ(grants.size(), 114u);
  for (const auto& [key, list] : grants.entries()) {
    EXPECT_TRUE(key.starts_with("plugin:")) << key;
    ASSERT_FALSE(list.empty()) << key;
    for (const auto& grant : list) {
      EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << key;
      EXPECT_TRUE(grant.local_pages_only) << key;
    }
  }
  EXPECT_EQ(grants.find("plugin:dialog|message")->size(), 4u);
  EXPECT_EQ(grants.find("plugin:dialog|open")->size(), 2u);
  EXPECT_EQ(grants.find("plugin:fs|read_text_file_lines_next")->size(), 2u);
  EXPECT_EQ(grants.find("plugin:event|listen")->size(), 1u);
}

struct GrantCase {
  const char* key;
  const char* window;
  bool local;
  bool allowed;
};

void PrintTo(const GrantCase& c, std::ostream* out) {
  *out << c.key << " from \"" << c.window << "\"" << (c.local ? " (local)" : " (remote)");
}

class GrantCheck : public ::testing::TestWithParam<GrantCase> {};

TEST_P(GrantCheck, AllowsOnlyGrantedKeysOfTheMainWindowsLocalPage) {
  const GrantCase& c = GetParam();
  EXPECT_EQ(check_grant(context().grants, c.key, c.window, c.local), c.allowed)
      << c.key << " from " << c.window << (c.local ? " (local)" : " (remote)");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GrantCheck,
    ::testing::Values(
        // What the front end uses.
        GrantCase{"plugin:event|listen", "main", true, true}, GrantCase{"plugin:event|unlisten", "main", true, true},
        GrantCase{"plugin:app|version", "main", true, true}, GrantCase{"plugin:dialog|open", "main", true, true},
        GrantCase{"plugin:dialog|save", "main", true, true}, GrantCase{"plugin:dialog|message", "main", true, true},
        GrantCase{"plugin:shell|open", "main", true, true}, GrantCase{"plugin:os|platform", "main", true, true},
        GrantCase{"plugin:fs|read_file", "main", true, true},
        GrantCase{"plugin:window|start_dragging", "main", true, true},
        // Never granted.
        GrantCase{"plugin:os|hostname", "main", true, false}, GrantCase{"plugin:window|close", "main", true, false},
        GrantCase{"plugin:window|set_title", "main", true, false},
        GrantCase{"plugin:dialog|ask", "main", true, false}, GrantCase{"plugin:fs|remove", "main", true, false},
        // Unknown or malformed keys.
        GrantCase{"plugin:nothing|open", "main", true, false}, GrantCase{"plugin:", "main", true, false},
        GrantCase{"plugin:dialog", "main", true, false}, GrantCase{"PLUGIN:dialog|open", "main", true, false},
        GrantCase{"plugin:dialog|open ", "main", true, false}, GrantCase{"plugin:Dialog|open", "main", true, false},
        GrantCase{"scan_albums", "main", true, false},
        // Another window, or a page from elsewhere.
        GrantCase{"plugin:dialog|open", "other", true, false}, GrantCase{"plugin:dialog|open", "main2", true, false},
        GrantCase{"plugin:dialog|open", "", true, false}, GrantCase{"plugin:dialog|open", "main", false, false}),
    // "3_plugin_dialog_open_from_main_local": the case's number keeps odd keys apart.
    [](const ::testing::TestParamInfo<GrantCase>& info) {
      const GrantCase& c = info.param;
      std::string name = std::to_string(info.index) + "_" + c.key + "_from_" + (*c.window ? c.window : "none") +
                         (c.local ? "_local" : "_remote");
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(Grants, RefusalNamesTheWholeKey) {
  EXPECT_EQ(acl_refusal_text("plugin:os|hostname"), "Command plugin:os|hostname not allowed by ACL");
}

struct PatternCase {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(Grants, WindowPatterns) {
  const PatternCase cases[] = {{"main", "main", true},    {"main", "Main", false}, {"main", "main-2", false},
                               {"*", "anything", true},    {"*", "", true},         {"ma*", "main", true},
                               {"*n", "main", true},       {"m?in", "main", true},  {"m?in", "min", false},
                               {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(window_pattern_matches(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

}  // namespace
}  // namespace velmora::shell
