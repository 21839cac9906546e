// The end-to-end tests' switches: which ones count, the parts they give the shell, and the
// answers file of the dialogs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "shell/app_context.h"
#include "shell/automation/dialog_answers.h"
#include "shell/automation/scripted_dialogs.h"
#include "shell/automation/test_certificate.h"
#include "shell/automation/test_switches.h"
#include "shell/automation/webdriver_views.h"
#include "shell/native_dialogs.h"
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

TEST(TestSwitches, GiveTheShellOnlyThePartsSwitchedOn) {
  const auto context = create_app_context(builtin_embedded_files());
  const std::string built_in = policy_text(context->config.page_security_policy);
  auto served = [&](const ShellSetup& setup) {
    return policy_text(setup.views->page_policy(context->config.page_security_policy));
  };

  const ShellSetup none = automation_setup(TestSwitches{});
  EXPECT_TRUE(dynamic_cast<NativeDialogs*>(none.dialogs.get()));
  ASSERT_TRUE(none.views);
  EXPECT_EQ(typeid(*none.views), typeid(WebViewSetup));
  EXPECT_EQ(served(none), built_in);

  const ShellSetup driven = automation_setup(TestSwitches{true, std::nullopt, std::nullopt});
  EXPECT_TRUE(dynamic_cast<NativeDialogs*>(driven.dialogs.get()));
  EXPECT_TRUE(dynamic_cast<WebDriverViews*>(driven.views.get()));
  EXPECT_EQ(served(driven), built_in);

  testing::TempFolder folder;
  testing::write_file(folder / "answers.json", R"j({"open":["/a"]})j");
  const ShellSetup all = automation_setup(TestSwitches{true, folder / "answers.json", "/t/cert.pem"});
  ASSERT_TRUE(dynamic_cast<ScriptedDialogs*>(all.dialogs.get()));
  Json answer;
  all.dialogs->open(nullptr, OpenOptions{}, [&answer](Json a) { answer = std::move(a); });
  EXPECT_EQ(answer, Json("/a"));
  EXPECT_TRUE(dynamic_cast<WebDriverViews*>(all.views.get()));
  EXPECT_EQ(served(all), policy_text(policy_admitting_test_service(context->config.page_security_policy)));
}

// Each dialog takes its answer from the file; with none left (or one of the wrong type) it
// counts as cancelled, a message box as closed, a confirm box as answered false.
TEST(ScriptedDialogs, AnswerFromTheFileOrAsCancelled) {
  testing::TempFolder folder;
  const std::string file = folder / "answers.json";
  testing::write_file(file, R"j({"open":["/photos",["/a","/b"]],"save":["/r.csv"],"message":["Delete",5],
      "confirm":[true,false,"yes"]})j");
  ScriptedDialogs dialogs{DialogAnswers(file)};
  MessageOptions two_buttons;
  two_buttons.message = "Delete it?";
  two_buttons.ok_label = "Delete";
  two_buttons.cancel_label = "Keep";

  std::vector<Json> answers;
  auto keep = [&answers](Json a) { answers.push_back(std::move(a)); };
  for (int i = 0; i < 3; ++i) dialogs.open(nullptr, OpenOptions{}, keep);
  for (int i = 0; i < 2; ++i) dialogs.save(nullptr, SaveOptions{}, keep);
  for (int i = 0; i < 3; ++i) dialogs.message(nullptr, two_buttons, keep);
  dialogs.message(nullptr, MessageOptions{}, keep);
  EXPECT_EQ(answers, (std::vector<Json>{"/photos", Json::parse(R"(["/a","/b"])"), nullptr, "/r.csv", nullptr,
                                        "Delete", "Keep", "Keep", "OK"}));

  std::vector<bool> boxes;
  auto note = [&boxes](bool ok) { boxes.push_back(ok); };
  for (int i = 0; i < 4; ++i) dialogs.page_box(nullptr, "Move 3 photos?", true, note);
  dialogs.page_box(nullptr, "Done", false, note);
  EXPECT_EQ(boxes, (std::vector<bool>{true, false, false, false, true})) << "an alert is acknowledged at once";
  EXPECT_EQ(Json::parse(testing::read_file(file))["confirm"], Json::array()) << "an alert takes no answer";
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
