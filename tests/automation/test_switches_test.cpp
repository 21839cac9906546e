// The end-to-end tests' switches: which ones count, and the answers file of the dialogs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/automation/dialog_answers.h"
#include "shell/automation/test_switches.h"
#include "shell/shell_test_support.h"

namespace velmora::shell {
namespace {

TestSwitches switches_of(std::map<std::string, std::string> environment) {
  return read_test_switches([&environment](const char* name) -> const char* {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  });
}

TEST(TestSwitches, TheOthersCountOnlyWithAutomationSwitchedOn) {
  const std::map<std::string, std::string> files = {{"VELMORA_TEST_DIALOG_ANSWERS", "/t/answers.json"},
                                                    {"VELMORA_TEST_TLS_CERT", "/t/cert.pem"}};
  struct Case {
    const char* automation;  // nullptr: unset
    bool on;
  };
  for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"true", false}, Case{"1", true}}) {
    auto environment = files;
    if (c.automation) environment["VELMORA_AUTOMATION"] = c.automation;
    const TestSwitches s = switches_of(environment);
    const std::string which = c.automation ? c.automation : "(unset)";
    EXPECT_EQ(s.automation, c.on) << which;
    EXPECT_EQ(s.dialog_answers_file, c.on ? std::optional<std::string>("/t/answers.json") : std::nullopt) << which;
    EXPECT_EQ(s.tls_certificate_file, c.on ? std::optional<std::string>("/t/cert.pem") : std::nullopt) << which;
  }
}

TEST(TestSwitches, EmptyValuesAreUnset) {
  const TestSwitches s =
      switches_of({{"VELMORA_AUTOMATION", "1"}, {"VELMORA_TEST_DIALOG_ANSWERS", ""}, {"VELMORA_TEST_TLS_CERT", ""}});
  EXPECT_TRUE(s.automation);
  EXPECT_EQ(s.dialog_answers_file, std::nullopt);
  EXPECT_EQ(s.tls_certificate_file, std::nullopt);
}

TEST(TestSwitches, GiveTheShellOnlyTheHooksSwitchedOn) {
  const TestHooks none = test_hooks(TestSwitches{});
  EXPECT_FALSE(none.webdriver);
  EXPECT_FALSE(none.dialog_answers);
  EXPECT_FALSE(none.prepare_web_context);
  EXPECT_FALSE(none.page_policy);

  testing::TempFolder folder;
  testing::write_file(folder / "answers.json", R"j({"open":["/a"]})j");
  const TestHooks all = test_hooks(TestSwitches{true, folder / "answers.json", "/t/cert.pem"});
  EXPECT_TRUE(all.webdriver);
  ASSERT_TRUE(all.dialog_answers);
  EXPECT_EQ(all.dialog_answers("open"), Json("/a"));
  EXPECT_TRUE(all.prepare_web_context);
  EXPECT_TRUE(all.page_policy);
}

TEST(DialogAnswers, EachDialogTakesTheFirstAnswerOfItsKind) {
  testing::TempFolder folder;
  const std::string file = folder / "answers.json";
  testing::write_file(file, R"j({"open":["/a",null],"confirm":[true],"save":[]})j");
  DialogAnswers answers(file);

  EXPECT_EQ(answers.take("open"), Json("/a"));
  EXPECT_EQ(Json::parse(testing::read_file(file))["open"], Json::parse("[null]")) << "the file keeps the rest";
  EXPECT_EQ(answers.take("open"), Json(nullptr));
  EXPECT_FALSE(answers.take("open")) << "none left";
  EXPECT_FALSE(answers.take("save"));
  EXPECT_FALSE(answers.take("message"));
  EXPECT_EQ(answers.take("confirm"), Json(true));

  // A test may rewrite the file between steps.
  testing::write_file(file, R"j({"message":["Delete"]})j");
  EXPECT_EQ(answers.take("message"), Json("Delete"));
}

TEST(DialogAnswers, AMissingOrBrokenFileHasNoAnswers) {
  testing::TempFolder folder;
  EXPECT_FALSE(DialogAnswers(folder / "absent.json").take("open"));
  testing::write_file(folder / "broken.json", "{\"open\": [");
  EXPECT_FALSE(DialogAnswers(folder / "broken.json").take("open"));
  testing::write_file(folder / "list.json", "[\"/a\"]");
  EXPECT_FALSE(DialogAnswers(folder / "list.json").take("open"));
}

}  // namespace
}  // namespace velmora::shell
