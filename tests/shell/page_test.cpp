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

// Whatever the key holds reaches the page as that text, and nothing in it runs as code; the
// services' code runs with the page-side object and invoke.
TEST(PageScripts, TheKeyArrivesAsItsTextAndServicesGetTheObject) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const std::string harness = R"JS(
const sent = [];
globalThis.ran = [];
globalThis.window = { webkit: { messageHandlers: { velmora: { postMessage: (m) => (sent.push(m), Promise.resolve('{"ok":true,"value":null}')) } } } };
require(process.argv[2]);
console.log(JSON.stringify({ sent, ran: globalThis.ran, os: window.velmoraShell.os, frozen: Object.isFrozen(window.velmoraShell) }));
)JS";
  const std::vector<std::string> keys = {"00112233445566778899aabbccddeeff",
                                         "\");globalThis.ran.push('key');//",
                                         "a\\\"b\\\\c\nd\u2028e</script>",
                                         "'+globalThis.ran.push('quote')+'",
                                         "",
                                         "\x01\x7f"};
  for (const auto& key : keys) {
    testing::TempFolder folder;
    const std::string script = bridge_start_script(
        key, {R"(shell.os = Object.freeze({platform: "linux"});)", R"(invoke("plugin:os|arch");)"});
    testing::write_file(folder / "start.js", script);
    testing::write_file(folder / "harness.js", harness);
    const std::string command =
        "node " + (folder / "harness.js") + " " + (folder / "start.js") + " > " + (folder / "out.json");
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
    const Json expected = {{"sent", {{{"key", key}, {"name", "plugin:os|arch"}, {"body", "{}"}}}},
                           {"ran", Json::array()},
                           {"os", {{"platform", "linux"}}},
                           {"frozen", true}};
    EXPECT_EQ(Json::parse(testing::read_file(folder / "out.json")), expected) << script;
  }
}

// The page's side of answers, run in node with a stand-in message channel: a byte array's text
// becomes a Uint8Array for invokeBytes and the JSON value for invoke; odd texts fall back to
// the JSON reading, and what is not JSON is refused.
TEST(PageScripts, ByteArrayAnswersReachThePageAsTheirValue) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const std::string harness = R"JS(
const replies = [];
globalThis.window = { webkit: { messageHandlers: { velmora: { postMessage: () => Promise.resolve(replies.shift()) } } } };
require(process.argv[2]);
const show = (v) => (v instanceof Uint8Array ? 'Uint8Array:' : Array.isArray(v) ? 'Array:' : typeof v + ':') + String(v);
(async () => {
  const cases = JSON.parse(require('fs').readFileSync(process.argv[3], 'utf8'));
  const out = [];
  for (const [method, reply] of cases) {
    replies.push(reply);
    out.push(await window.velmoraShell[method]('read_bytes', { path: '/x' }).then(show, (e) => 'rejected:' + e));
  }
  const random = Array.from({ length: 5000 }, (_, i) => (i * 7919 + (i >> 3)) % 256);
  replies.push('[' + random.join(',') + ']');
  const read = await window.velmoraShell.invokeBytes('read_bytes', {});
  out.push(read instanceof Uint8Array && read.length === random.length && read.every((b, i) => b === random[i]) ? 'round trip' : 'broken');
  console.log(JSON.stringify(out));
})();
)JS";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"invokeBytes", "[0,9,10,99,100,255]"},
      {"invoke", "[0,9,10,99,100,255]"},
      {"invokeBytes", "[]"},
      {"invoke", "[]"},
      {"invokeBytes", "[1, 2]"},
      {"invokeBytes", "[256]"},
      {"invokeBytes", "[1000,1]"},
      {"invokeBytes", "[01]"},
      {"invokeBytes", "[1,2"},
      {"invokeBytes", "[1]]"},
      {"invokeBytes", "[,]"},
      {"invokeBytes", "[1,]"},
      {"invokeBytes", "[7,1234]"},
      {"invokeBytes", "[5]"},
      {"invokeBytes", R"({"ok":true,"value":[1,2]})"},
      {"invokeBytes", R"X({"ok":false,"error":"read /x: No such file or directory (os error 2)"})X"},
  };
  const std::vector<std::string> expected = {
      "Uint8Array:0,9,10,99,100,255",
      "Array:0,9,10,99,100,255",
      "Uint8Array:",
      "Array:",
      "Array:1,2",
      "Array:256",
      "Array:1000,1",
      "rejected:The host's answer is not JSON",
      "rejected:The host's answer is not JSON",
      "rejected:The host's answer is not JSON",
      "rejected:The host's answer is not JSON",
      "rejected:The host's answer is not JSON",
      "Array:7,1234",
      "Uint8Array:5",
      "Array:1,2",
      "rejected:read /x: No such file or directory (os error 2)",
      "round trip",
  };
  testing::TempFolder folder;
  testing::write_file(folder / "start.js", bridge_start_script("00112233445566778899aabbccddeeff", {}));
  testing::write_file(folder / "harness.js", harness);
  Json case_list = Json::array();
  for (const auto& [method, reply] : cases) case_list.push_back({method, reply});
  testing::write_file(folder / "cases.json", case_list.dump());
  const std::string command =
      "node " + (folder / "harness.js") + " " + (folder / "start.js") + " " + (folder / "cases.json") + " > " + (folder / "out.json");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Json::parse(testing::read_file(folder / "out.json")), Json(expected));
}

}  // namespace
}  // namespace velmora::shell
