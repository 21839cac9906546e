// Serving the shell's own scheme, and the start-up script that every page gets.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/page_scripts.h"
#include "shell/scheme_paths.h"
#include "shell/services/os_service.h"
#include "shell/services/shell_open_service.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

const uint8_t kBytes[] = {1};
const EmbeddedFile kFiles[] = {{"/assets/a.css", kBytes}, {"/index.html", kBytes}, {"/assets/a.js", kBytes},
                               {"/about.html", kBytes},   {"/docs/index.html", kBytes}};

TEST(SchemePaths, RequestPathsFallBackToThePage) {
  const EmbeddedFileTable table(kFiles, {}, {});
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {{"", "/index.html"},
                        {"/", "/index.html"},
                        {"/index.html", "/index.html"},
                        {"/assets/a.js", "/assets/a.js"},
                        {"/about", "/about.html"},
                        {"/docs", "/docs/index.html"},
                        {"/docs/", "/docs/index.html"},
                        {"/assets/missing.js", "/index.html"},
                        {"/ASSETS/a.js", "/index.html"}};
  for (const auto& c : cases) EXPECT_EQ(resolve_request_key(table, c.path), c.key) << c.path;
}

TEST(SchemePaths, ContentTypesByKind) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/assets/index-x.css"), "text/css");
  EXPECT_EQ(content_type_for("/assets/index-x.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/assets.d/file"), "application/octet-stream");
  EXPECT_TRUE(is_page_key("/index.html"));
  EXPECT_FALSE(is_page_key("/assets/a.js"));
}

TEST(OsService, PublishesItsConstantsAndAnswersItsQueries) {
  OsService service(OsInfo{"\n", "linux", "linux", "linux", "6.1.0-test", "x86_64", ""});
  EXPECT_EQ(service.page_script(),
            "shell.os = Object.freeze({\"eol\":\"\\n\",\"type\":\"linux\",\"platform\":\"linux\",\"family\":\"linux\","
            "\"version\":\"6.1.0-test\",\"arch\":\"x86_64\",\"exeExtension\":\"\"});\n");
  const std::pair<const char*, const char*> queries[] = {{"platform", "\"linux\""}, {"os_type", "\"linux\""},
                                                         {"family", "\"linux\""},   {"version", "\"6.1.0-test\""},
                                                         {"arch", "\"x86_64\""},    {"exe_extension", "\"\""}};
  for (const auto& [command, answer] : queries) {
    std::string got;
    PluginRequest request{command, "", {}, [&](Answer a) { got = a.text; }};
    ASSERT_TRUE(service.handle(request)) << command;
    EXPECT_EQ(got, answer) << command;
  }
  EXPECT_EQ(locale_tag("en_US.UTF-8"), "en-US");
  EXPECT_EQ(locale_tag("de_DE@euro"), "de-DE");
  EXPECT_EQ(locale_tag("C"), "");
  EXPECT_EQ(locale_tag("POSIX"), "");
}

TEST(ShellOpenService, OpensOnlyWhatTheRuleAllows) {
  std::vector<std::string> launched;
  ShellOpenService service([&](const std::string& uri, Responder respond) {
    launched.push_back(uri);
    respond(success_null());
  });
  struct Case {
    Json args;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {{{"path", "mailto:a@b"}}, true, "null"},
      {{{"path", "https://example.com"}}, true, "null"},
      {{{"path", "https://x"}}, false, opening_refusal_text("https://x")},
      {{{"path", "tel:+4930123"}}, false, opening_refusal_text("tel:+4930123")},
      {{{"path", "/etc/passwd"}}, false, opening_refusal_text("/etc/passwd")},
      {{{"path", "https://example.com"}, {"with", "xterm"}}, false, "Opening with a named program is not allowed"},
      {Json::object(), false, "invalid args `path` for command `open`: command open missing required key path"},
  };
  for (const auto& c : cases) {
    Answer answer{false, "unanswered"};
    PluginRequest request{"open", "plugin:shell|open", CommandArgs{false, c.args}, [&](Answer a) { answer = a; }};
    ASSERT_TRUE(service.handle(request));
    EXPECT_EQ(answer.ok, c.ok) << c.args.dump();
    EXPECT_EQ(answer.text, c.text) << c.args.dump();
  }
  EXPECT_EQ(launched, (std::vector<std::string>{"mailto:a@b", "https://example.com"}));
}

// The script must at least parse; a syntax error would leave the page without its bridge.
TEST(PageScripts, StartScriptIsValidJavaScriptWithTheKeyInside) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  OsService os;
  ShellOpenService shell_open;
  const std::string key = "00112233445566778899aabbccddeeff";
  const std::string script = bridge_start_script(key, {os.page_script(), shell_open.page_script()});
  EXPECT_NE(script.find("\"" + key + "\""), std::string::npos);
  EXPECT_EQ(script.find("@@"), std::string::npos);
  testing::TempFolder folder;
  testing::write_file(folder / "start.js", script);
  EXPECT_EQ(std::system(("node --check " + (folder / "start.js")).c_str()), 0) << script;
}

}  // namespace
}  // namespace velmora::shell
