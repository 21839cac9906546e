#include "host/args.h"
#include "host/command.h"
#include "report/entry.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.album << " | " << e.path << " | " << e.filename << "}"; }

struct RefusalCase {
  const char* name;
  const char* json;
  const char* reason;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EntriesRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EntriesRefusalTest, GivesTheReaderReason) {
  auto entries = deserialize_entries(Json::parse(GetParam().json));
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntriesRefusalTest,
    ::testing::Values(
        RefusalCase{"object_for_the_list", R"({})", "invalid type: map, expected a sequence"},
        RefusalCase{"string_for_the_list", R"("x")", "invalid type: string \"x\", expected a sequence"},
        RefusalCase{"null_for_the_list", R"(null)", "invalid type: null, expected a sequence"},
        RefusalCase{"number_element", R"([5])", "invalid type: integer `5`, expected struct Entry"},
        RefusalCase{"null_element", R"([null])", "invalid type: null, expected struct Entry"},
        RefusalCase{"string_element", R"(["a/b"])", "invalid type: string \"a/b\", expected struct Entry"},
        RefusalCase{"no_filename", R"([{"album":"a","path":"p"}])", "missing field `filename`"},
        RefusalCase{"no_members", R"([{}])", "missing field `album`"},
        RefusalCase{"no_path", R"([{"filename":"f","album":"a"}])", "missing field `path`"},
        RefusalCase{"names_are_exact", R"([{"Album":"a","path":"p","filename":"f"}])", "missing field `album`"},
        RefusalCase{"number_value", R"([{"album":1,"path":"p","filename":"f"}])",
                    "invalid type: integer `1`, expected a string"},
        RefusalCase{"null_value", R"([{"album":"a","path":null,"filename":"f"}])",
                    "invalid type: null, expected a string"},
        RefusalCase{"array_value", R"([{"album":"a","path":"p","filename":["f"]}])",
                    "invalid type: sequence, expected a string"},
        RefusalCase{"first_bad_element_decides", R"([["a","b","c"],["a","b"],5])",
                    "invalid length 2, expected struct Entry with 3 elements"},
        RefusalCase{"empty_array_element", R"([[]])", "invalid length 0, expected struct Entry with 3 elements"},
        RefusalCase{"four_items", R"([["a","b","c","d"]])", "invalid length 4, expected fewer elements in array"},
        RefusalCase{"extra_item_of_any_kind", R"([["a","b","c",{}]])",
                    "invalid length 4, expected fewer elements in array"},
        RefusalCase{"item_type_before_length", R"([["a",5]])", "invalid type: integer `5`, expected a string"},
        RefusalCase{"float_item", R"([["a","b",1.5]])", "invalid type: floating point `1.5`, expected a string"},
        RefusalCase{"bool_item", R"([[true,"b","c"]])", "invalid type: boolean `true`, expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntriesReadTest, BothFormsReadTheSameInListOrder) {
  auto entries = deserialize_entries(Json::parse(R"([
      {"filename":"x.jpg","extra":[1,{"a":null}],"path":" A\\x ","album":""},
      ["B","B/y","y"],
      ["B","B/y","y"]])"));
  ASSERT_TRUE(entries.ok()) << entries.error();
  // Taken as given: no trimming, no separator change, no fallbacks.
  const std::vector<Entry> expected = {{"", " A\\x ", "x.jpg"}, {"B", "B/y", "y"}, {"B", "B/y", "y"}};
  EXPECT_EQ(*entries, expected);
}

TEST(EntriesJsonTest, WritesStandardEscapingAndReadsBack) {
  std::string every_control;
  for (char c = 1; c < 0x20; ++c) every_control.push_back(c);
  const std::vector<Entry> entries = {
      {"Caf\xC3\xA9 \"A\" \\ \x7F", "a/" + every_control, std::string("nul\0here", 8)},
      {"", "", "\xF0\x9F\x93\xB7"},
  };
  Json expected = Json::array();
  for (const Entry& e : entries) expected.push_back(Json{{"album", e.album}, {"path", e.path}, {"filename", e.filename}});
  EXPECT_EQ(entries_json(entries), expected.dump());
  auto back = deserialize_entries(Json::parse(entries_json(entries)));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, entries);
  EXPECT_EQ(entries_json({}), "[]");
}

TEST(EntriesReadTest, EmptyListIsNoEntries) {
  auto entries = deserialize_entries(Json::array());
  ASSERT_TRUE(entries.ok());
  EXPECT_TRUE(entries->empty());
}

// A tree holding a member twice, as the bridge's reader keeps it inside an argument: the reader
// refuses the repeat.
TEST(EntriesReadTest, MemberGivenTwiceIsRefused) {
  for (const char* doubled : {"album", "path", "filename"}) {
    Json entry = Json{{"album", "a"}, {"path", "p"}, {"filename", "f"}};
    auto& members = static_cast<Json::object_t::Container&>(entry.get_ref<Json::object_t&>());
    members.emplace_back(doubled, "again");
    auto entries = deserialize_entries(Json::array({entry}));
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(entries.error(), "duplicate field `" + std::string(doubled) + "`");
  }
}

TEST(EntriesReadTest, ReasonIsWrappedInTheArgumentText) {
  CommandArgs args;
  args.value = Json::parse(R"({"entries":[{"album":"a","path":"p"}]})");
  auto entries = read_custom_arg<std::vector<Entry>>(args, "preview_move", "entries", deserialize_entries);
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error(), "invalid args `entries` for command `preview_move`: missing field `filename`");
}

}  // namespace
}  // namespace velmora::report
