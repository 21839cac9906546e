#include <sys/stat.h>

#include <variant>
#include <vector>

#include "bounded_call.h"
#include "host/file_commands.h"
#include "report/report_reader.h"
#include "report_test_support.h"

namespace velmora::report {
namespace {

using testing::TempFolder;
using testing::write_file;

void PrintTo(const Entry& e, std::ostream* os) { *os << "{" << e.album << " | " << e.path << " | " << e.filename << "}"; }

Result<std::vector<Entry>> parse_content(const std::string& content, const std::string& name = "report.csv") {
  TempFolder folder;
  write_file(folder / name, content);
  return parse_report((folder / name).string(), DeniedPlaces{});
}

struct RowsCase {
  const char* name;
  std::string content;
  std::vector<Entry> expected;
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class ReportRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ReportRowsTest, GivesTheEntriesInFileOrder) {
  auto entries = parse_content(GetParam().content);
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_EQ(*entries, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportRowsTest,
    ::testing::Values(
        RowsCase{"headers_trimmed_and_case_folded", " Album ,PATH,FileName,Other\nA, A\\x.jpg ,x.jpg,zzz\n",
                 {{"A", "A/x.jpg", "x.jpg"}}},
        RowsCase{"only_a_path_column", "path\nCeremony/IMG_1.jpg\nPortraits/Sub/IMG_2\n",
                 {{"Ceremony", "Ceremony/IMG_1.jpg", "IMG_1.jpg"}, {"Portraits", "Portraits/Sub/IMG_2", "IMG_2"}}},
        RowsCase{"fallbacks_use_the_converted_path", "album,path,filename\n,Ceremony\\Edited\\IMG_7.jpg,\n",
                 {{"Ceremony", "Ceremony/Edited/IMG_7.jpg", "IMG_7.jpg"}}},
        RowsCase{"blank_path_skips_the_row", "album,path,filename\nA,   ,x.jpg\nB,B/y,\n", {{"B", "B/y", "y"}}},
        RowsCase{"path_without_slash", "album,path,filename\n,IMG_9,\n", {{"IMG_9", "IMG_9", "IMG_9"}}},
        RowsCase{"leading_slash_gives_empty_album", "album,path\n,/A/x\n", {{"", "/A/x", "x"}}},
        RowsCase{"trailing_slash_gives_empty_filename", "path\nA/\n", {{"A", "A/", ""}}},
        RowsCase{"short_and_long_rows", "album,path,filename\nA,A/x\nB,B/y,y.jpg,extra,more\nC\n",
                 {{"A", "A/x", "x"}, {"B", "B/y", "y.jpg"}}},
        RowsCase{"quoted_comma_kept", "album,path\n\"Smith, J\",S/x.jpg\n", {{"Smith, J", "S/x.jpg", "x.jpg"}}},
        RowsCase{"doubled_quote_yields_one", "album,path\n\"say \"\"hi\"\"\",p/x\n", {{"say \"hi\"", "p/x", "x"}}},
        RowsCase{"crlf_and_cr_line_ends", "album,path\r\nA,A/x\rB,B/y\r\n", {{"A", "A/x", "x"}, {"B", "B/y", "y"}}},
        RowsCase{"empty_lines_also_before_the_header", "\n\r\n\nalbum,path\n\n\nA,A/x\n\n", {{"A", "A/x", "x"}}},
        RowsCase{"byte_order_mark_before_the_header", "\xEF\xBB\xBF" "album,path\nWedding,A/x\n",
                 {{"Wedding", "A/x", "x"}}},
        RowsCase{"inner_feff_is_no_white_space", "path,\xEF\xBB\xBF" "album\nA/x,Wedding\n", {{"A", "A/x", "x"}}},
        RowsCase{"unicode_white_space_trimmed", "\xE2\x80\x83path\xC2\x85,album\n\xE3\x80\x80" "A/x\xC2\xA0,\t Caf\xC3\xA9\v\n",
                 {{"Caf\xC3\xA9", "A/x", "x"}}},
        RowsCase{"unterminated_quote_runs_to_the_end", "path,album\nA/x,\"open\nB/y,rest", {{"open\nB/y,rest", "A/x", "x"}}},
        RowsCase{"first_of_two_matching_columns", "path,Path\nA/x,B/y\n", {{"A", "A/x", "x"}}},
        RowsCase{"near_miss_headers_are_other_columns", "album_name,file name,path\nZ,Q,A/x\n", {{"A", "A/x", "x"}}},
        RowsCase{"duplicates_stay", "path\nA/x\nA/x\n", {{"A", "A/x", "x"}, {"A", "A/x", "x"}}},
        RowsCase{"no_path_column", "album,filename\nA,x.jpg\n", {}},
        RowsCase{"header_only", "album,path,filename\n", {}},
        RowsCase{"empty_file", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string content;
  std::string expected;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReportUtf8Test : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReportUtf8Test, AnswersOnlyTheParseError) {
  auto entries = parse_content(GetParam().content);
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error(), GetParam().expected);
}

std::string utf8_error(int record, int line, int field, int byte, int index) {
  return "CSV parse error: record " + std::to_string(record) + " (line " + std::to_string(line) +
         ", field: " + std::to_string(field) + ", byte: " + std::to_string(byte) +
         "): invalid utf-8: invalid UTF-8 in field " + std::to_string(field) + " near byte index " +
         std::to_string(index);
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportUtf8Test,
    ::testing::Values(
        FailureCase{"in_the_header", "al\xFF" "bum,path\nA,A/x\n", utf8_error(0, 1, 0, 0, 2)},
        FailureCase{"third_data_row", "path,album\nA/1,a\nA/2,b\nA/3,\xC3(\n", utf8_error(3, 4, 1, 23, 0)},
        FailureCase{"byte_order_mark_counts", "\xEF\xBB\xBFpath\nA/\xFF\n", utf8_error(1, 2, 0, 8, 2)},
        FailureCase{"index_counts_the_decoded_field", "path\n\"a\"\"\xFF\"\n", utf8_error(1, 2, 0, 5, 2)},
        FailureCase{"blank_lines_read_with_the_record", "path\n\n\nx\xFF\n", utf8_error(1, 2, 0, 5, 1)},
        FailureCase{"crlf_rows", "path\r\nA/1\r\nA/\xFF\r\n", utf8_error(2, 3, 0, 11, 2)},
        FailureCase{"truncated_sequence", "path\nab\xE2\x82\n", utf8_error(1, 2, 0, 5, 2)},
        FailureCase{"surrogate", "path\nA/\xED\xA0\x80\n", utf8_error(1, 2, 0, 5, 2)},
        FailureCase{"overlong", "path\n\xC0\xAF\n", utf8_error(1, 2, 0, 5, 0)},
        FailureCase{"first_bad_field_named", "a,b,path\nok,\xFF,\xFF\n", utf8_error(1, 2, 1, 9, 0)},
        FailureCase{"unused_column_checked_too", "path,other\nA/x,\xFE\n", utf8_error(1, 2, 1, 11, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* file_name;
  bool read;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.file_name; }

class ReportNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReportNameTest, ChecksTheExtensionBeforeTheFile) {
  auto entries = parse_content("path\nA/x\n", GetParam().file_name);
  if (GetParam().read) {
    ASSERT_TRUE(entries.ok()) << entries.error();
    EXPECT_EQ(entries->size(), 1u);
  } else {
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(entries.error(), kNotCsvText);
  }
}

INSTANTIATE_TEST_SUITE_P(Report, ReportNameTest,
                         ::testing::Values(NameCase{"Report.CSV", true}, NameCase{"report.cSv", true},
                                           NameCase{"a.b.csv", true}, NameCase{"..csv", true},
                                           NameCase{"report.txt", false}, NameCase{"report", false},
                                           NameCase{".csv", false}, NameCase{"report.", false},
                                           NameCase{"report.csv.txt", false}, NameCase{"reportcsv", false}),
                         [](const auto& info) { return "name_" + std::to_string(info.index); });

TEST(ReportPathTest, ExtensionIsTakenFromTheLastComponent) {
  EXPECT_TRUE(has_csv_extension("/x/report.csv/"));
  EXPECT_TRUE(has_csv_extension("/x/report.csv/."));
  EXPECT_FALSE(has_csv_extension("/x.csv/report"));
  EXPECT_FALSE(has_csv_extension("/x/report.csv/.."));
  EXPECT_FALSE(has_csv_extension(""));
}

TEST(ReportPathTest, MissingFileWithoutExtensionGetsTheExtensionText) {
  TempFolder folder;
  auto entries = parse_report((folder / "nothing.txt").string(), DeniedPlaces{});
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error(), kNotCsvText);
}

TEST(ReportPathTest, FileErrorsAreTheSystemText) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "folder.csv");
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {(folder / "missing.csv").string(), "No such file or directory (os error 2)"},
      {(folder / "folder.csv").string(), "Is a directory (os error 21)"},
      {(folder / "missing" / "x.csv").string(), "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto entries = parse_report(c.path, DeniedPlaces{});
    ASSERT_FALSE(entries.ok()) << c.path;
    EXPECT_EQ(entries.error(), c.expected) << c.path;
  }
}

// A FIFO or a device named like a report is no report: refused as read_bytes refuses it (its
// text without the "read <path>: " before it), never read as an empty one.
TEST(ReportPathTest, SpecialFilesAreRefusedAsReadBytesRefusesThem) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "x.csv").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "written.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", folder / "null.csv");
  // A writer holds this one open: a read without data would fail as "try again".
  const int writer_reader = ::open((folder / "written.csv").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open((folder / "written.csv").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ::close(writer_reader);
  for (const std::string name : {"x.csv", "written.csv", "null.csv"}) {
    const std::string path = (folder / name).string();
    auto entries = test_files::call_within_deadline([&] { return parse_report(path, DeniedPlaces{}); });
    if (!entries) {
      ADD_FAILURE() << name << ": blocked";
      continue;
    }
    EXPECT_FALSE(entries->ok()) << name;
    const auto read = read_whole_file_answer(path, DeniedPlaces{});
    ASSERT_FALSE(read.ok()) << name;
    if (entries->ok()) continue;
    EXPECT_EQ("read " + path + ": " + entries->error(), read.error()) << name;
    EXPECT_EQ(entries->error(), "Not a regular file") << name;
  }
  ::close(writer);
}

TEST(FindColumnTest, TrimsAndFoldsAsciiOnly) {
  const std::vector<std::string> header = {" Album ", "PATH", "FileName", "path", "\xC3\x84lbum", "FILE\xE2\x80\x8BNAME"};
  EXPECT_EQ(find_column(header, "album"), 0u);
  EXPECT_EQ(find_column(header, "path"), 1u);
  EXPECT_EQ(find_column(header, "filename"), 2u);
  EXPECT_EQ(find_column({"albu", "albums", "\xE2\x80\x8B" "album"}, "album"), std::nullopt);  // U+200B is no white space
  EXPECT_EQ(find_column({}, "path"), std::nullopt);
}

}  // namespace
}  // namespace velmora::report
