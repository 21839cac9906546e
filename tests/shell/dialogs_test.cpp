// What the dialog service reads from a call.
#include <gtest/gtest.h>

#include "shell/dialog_options.h"
#include "shell_test_support.h"

namespace velmora::shell {
namespace {

// Parses the JSON text and wraps it with false as the first CommandArgs field, the same way for
// every call in this file.
CommandArgs args(const char* json) { return CommandArgs{false, Json::parse(json)}; }

TEST(DialogOptions, OpenReadsTitleKindAndFilters) {
  auto o = read_open_options(args(R"j({"options":{"title":"Select deletion report (CSV)","directory":false,
      "multiple":false,"filters":[{"name":"Deletion report","extensions":["csv"]}]}})j"));
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->title, "Select deletion report (CSV)");
  EXPECT_FALSE(o->directory);
  ASSERT_EQ(o->filters.size(), 1u);
  EXPECT_EQ(o->filters[0].name, "Deletion report");
  EXPECT_EQ(o->filters[0].extensions, std::vector<std::string>{"csv"});

  // directory alone is enough; every other option may be left out.
  auto folder = read_open_options(args(R"j({"options":{"directory":true}})j"));
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->directory);
  // Options may be absent altogether or null; both are accepted.
  EXPECT_TRUE(read_open_options(args("{}")));
  EXPECT_TRUE(read_open_options(args(R"j({"options":null})j")));
}

TEST(DialogOptions, BadOptionsAreRefused) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Each refusal names the argument `options` and the command `open`; a bad field inside adds
  // `field` and its name, and for a filter only the innermost field name `extensions` appears.
  const Case cases[] = {
      {R"j({"options":5})j", "invalid args `options` for command `open`: invalid type: integer `5`, expected an options map"},
      {R"j({"options":{"title":1}})j",
       "invalid args `options` for command `open`: field `title`: invalid type: integer `1`, expected a string"},
      {R"j({"options":{"directory":"yes"}})j",
       "invalid args `options` for command `open`: field `directory`: invalid type: string \"yes\", expected a boolean"},
      {R"j({"options":{"filters":[{"name":"x","extensions":"csv"}]}})j",
       "invalid args `options` for command `open`: field `extensions`: invalid type: string \"csv\", expected a sequence"},
  };
  for (const auto& c : cases) {
    auto o = read_open_options(args(c.json));
    ASSERT_FALSE(o) << c.json;
    EXPECT_EQ(o.error(), c.text);
  }
}

TEST(DialogOptions, SaveProposesTheDefaultName) {
  auto o = read_save_options(args(R"j({"options":{"defaultPath":"report-wedding.csv"}})j"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->default_path, "report-wedding.csv");
}

TEST(DialogOptions, MessageWithTwoLabels) {
  auto o = read_message_options(
      args(R"j({"message":"Delete it?","title":"Please confirm","kind":"warning","buttons":{"ok":"Delete","cancel":"Keep"}})j"));
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->message, "Delete it?");
  EXPECT_EQ(o->title, "Please confirm");
  EXPECT_EQ(o->kind, MessageKind::Warning);
  EXPECT_EQ(o->ok_label, "Delete");
  EXPECT_EQ(o->cancel_label, "Keep");
  // Closing the dialog without a choice answers the cancel label when one was given.
  EXPECT_EQ(o->closed_answer(), "Keep") << "closing answers the cancel label";

  auto plain = read_message_options(args(R"j({"message":"Saved"})j"));
  ASSERT_TRUE(plain);
  // With no buttons given, closing answers the same text as the ok label.
  EXPECT_EQ(plain->closed_answer(), plain->ok_label);

  // A missing message is refused with the missing-key text, not a type error.
  EXPECT_EQ(read_message_options(args("{}")).error(),
            "invalid args `message` for command `message`: command message missing required key message");
  // Only info, warning and error are accepted as kinds; any other string is refused by value.
  EXPECT_EQ(read_message_options(args(R"j({"message":"m","kind":"question"})j")).error(),
            "invalid args `kind` for command `message`: invalid value: string \"question\", expected `info`, "
            "`warning` or `error`");
}

TEST(DialogOptions, FilterPatternsIgnoreLetterCase) {
  // Each letter becomes a bracket pair of its lower and upper case, while a digit stays as it is;
  // e.g. "7z" gives "*.7[zZ]".
  EXPECT_EQ(filter_patterns(FileFilter{"Image", {"png", "jpeg", "7z"}}),
            (std::vector<std::string>{"*.[pP][nN][gG]", "*.[jJ][pP][eE][gG]", "*.7[zZ]"}));
}

}  // namespace
}  // namespace velmora::shell
