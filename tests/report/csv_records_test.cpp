#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "report/csv_records.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

using testing::TempFolder;
using testing::write_file;

struct Record {
  std::vector<std::string> fields;
  uint64_t line;
  uint64_t byte;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << "{line " << r.line << ", byte " << r.byte << ":";
  for (const auto& f : r.fields) *os << " [" << f << "]";
  *os << "}";
}

std::vector<Record> read_all(const std::string& content, size_t buffer_size) {
  TempFolder folder;
  write_file(folder / "r.csv", content);
  const int fd = ::open((folder / "r.csv").c_str(), O_RDONLY);
  CsvRecordReader reader(fd, buffer_size);
  std::vector<Record> records;
  std::vector<std::string> fields;
  CsvPosition at;
  for (;;) {
    auto more = reader.next(fields, at);
    EXPECT_TRUE(more.ok());
    if (!more.ok() || !*more) break;
    records.push_back(Record{fields, at.line, at.byte});
  }
  ::close(fd);
  return records;
}

struct Case {
  const char* name;
  std::string content;
  std::vector<Record> expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CsvRecordsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CsvRecordsTest, ReadsRecordsWithTheirStartPositions) {
  const Case& c = GetParam();
  // Tiny buffers put every record, quote and line end across a refill.
  for (size_t buffer_size : {1, 2, 3, 5, 64 * 1024}) {
    EXPECT_EQ(read_all(c.content, buffer_size), c.expected) << "buffer " << buffer_size;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Format, CsvRecordsTest,
    ::testing::Values(
        Case{"lf", "a,b\nc\n", {{{"a", "b"}, 1, 0}, {{"c"}, 2, 4}}},
        Case{"crlf_counts_both_bytes", "a\r\nb\r\n", {{{"a"}, 1, 0}, {{"b"}, 2, 3}}},
        Case{"lone_cr", "a\rb\rc", {{{"a"}, 1, 0}, {{"b"}, 1, 2}, {{"c"}, 1, 4}}},
        Case{"no_final_line_end", "a,b", {{{"a", "b"}, 1, 0}}},
        Case{"empty_lines_make_no_record", "\n\r\n\na\n\n\r\rb\n\n", {{{"a"}, 1, 0}, {{"b"}, 5, 6}}},
        Case{"empty_fields", ",\n,,x,\n", {{{"", ""}, 1, 0}, {{"", "", "x", ""}, 2, 2}}},
        Case{"blank_is_not_empty", " \n", {{{" "}, 1, 0}}},
        Case{"quoted_separator_and_line_end", "\"a,b\nc\",d\n", {{{"a,b\nc", "d"}, 1, 0}}},
        Case{"doubled_quote", "\"say \"\"hi\"\"\"\n", {{{"say \"hi\""}, 1, 0}}},
        Case{"text_after_closing_quote_appended", "\"ab\"cd,e\n", {{{"abcd", "e"}, 1, 0}}},
        Case{"quote_after_closing_quote_is_data", "\"a\"b\"c\n", {{{"ab\"c"}, 1, 0}}},
        Case{"quote_inside_unquoted_field_is_data", "ab\"c,\"\"\n", {{{"ab\"c", ""}, 1, 0}}},
        Case{"backslash_is_no_escape", "\"a\\\"b,c\n", {{{"a\\b", "c"}, 1, 0}}},
        Case{"unterminated_quote_runs_to_end", "x\n\"open,\nrest", {{{"x"}, 1, 0}, {{"open,\nrest"}, 2, 2}}},
        Case{"empty_quoted_field_is_a_record", "\"\"\n", {{{""}, 1, 0}}},
        Case{"byte_order_mark_skipped_and_counted", "\xEF\xBB\xBF\"a\"\nb", {{{"a"}, 1, 0}, {{"b"}, 2, 7}}},
        Case{"partial_mark_is_data", "\xEF\xBBx\n", {{{"\xEF\xBBx"}, 1, 0}}},
        Case{"mark_later_is_data", "a\n\xEF\xBB\xBF" "b\n", {{{"a"}, 1, 0}, {{"\xEF\xBB\xBF" "b"}, 2, 2}}},
        Case{"only_a_mark", "\xEF\xBB\xBF", {}},
        Case{"empty", "", {}},
        Case{"line_feeds_inside_quotes_count", "\"a\nb\"\nc\n", {{{"a\nb"}, 1, 0}, {{"c"}, 3, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvRecordsReadFailure, GivesTheSystemText) {
  TempFolder folder;
  const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  CsvRecordReader reader(fd);
  std::vector<std::string> fields;
  CsvPosition at;
  auto result = reader.next(fields, at);
  ::close(fd);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace velmora::report
