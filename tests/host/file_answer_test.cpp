// A file read into an answer's JSON text a piece at a time: the same text as the whole file
// written by the tree writer, UTF-8 sequences cut by a piece's end included, and the bound.
#include "host/file_answer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/byte_array_json.h"
#include "host_test_support.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

using testing::TempFolder;
using testing::write_file;

constexpr size_t kMiB = size_t{1} << 20;

std::string text_reference(const std::string& bytes) {
  return Json(to_valid_utf8(bytes)).dump(-1, ' ', false, Json::error_handler_t::strict);
}
std::string array_reference(const std::string& bytes) {
  return byte_array_json_plain(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Result<std::string> answer_of(const std::string& path, AnswerForm form, size_t limit = kMaxAnswerText) {
  Result<Fd> file = open_path(path, OpenMode::read);
  if (!file) return file.take_error();
  return read_file_answer(*file, form, limit);
}

// What stands around a piece's end (pieces are 1 MiB): whole, cut and broken sequences, each
// starting a few bytes before the end, so the end falls inside or right after them.
TEST(FileAnswer, PiecesGiveTheTextOfTheWholeFile) {
  TempFolder dir;
  const std::string around_the_end[] = {
      "\xC3\xA9",          "\xE2\x82\xAC",     "\xF0\x9F\x98\x80", "\xE2\x82" "a",  "\xF0\x9F\x98",
      "\xF0\x9F" "\xE2\x82\xAC", "\xED\xA0\x80", "\xC0\xAF",         "\x80\x80\x80", "\xF4\x90\x80\x80",
      std::string("\0\"\\\n", 4),
  };
  for (const std::string& middle : around_the_end) {
    for (size_t before_end = 0; before_end <= 4; ++before_end) {
      for (const bool at_file_end : {false, true}) {
        std::string bytes(kMiB - before_end, 'x');
        bytes += middle;
        if (!at_file_end) bytes += "tail";
        write_file(dir / "f", bytes);
        const Result<std::string> text = answer_of(dir / "f", AnswerForm::text);
        ASSERT_TRUE(text) << text.error();
        EXPECT_TRUE(*text == text_reference(bytes)) << "before end " << before_end << " " << at_file_end;
      }
    }
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string bytes;
  while (bytes.size() < 2 * kMiB + 3) bytes += all;
  write_file(dir / "f", bytes);
  const Result<std::string> array = answer_of(dir / "f", AnswerForm::byte_array);
  ASSERT_TRUE(array) << array.error();
  EXPECT_TRUE(*array == array_reference(bytes));
}

// The bound holds the whole answer: exactly at it is answered, one character more is not,
// whether the file's size already tells (refused before reading) or only its escapes do.
TEST(FileAnswer, NoAnswerPassesTheBound) {
  TempFolder dir;
  const struct {
    std::string bytes;
    AnswerForm form;
  } cases[] = {
      {"", AnswerForm::text},
      {"", AnswerForm::byte_array},
      {"abc", AnswerForm::text},
      {std::string(100, '\0'), AnswerForm::text},  // six characters a byte
      {"\x80\xFF", AnswerForm::text},              // U+FFFD, three bytes a byte
      {std::string(50, '\xFF'), AnswerForm::byte_array},
      {std::string(50, '\x07'), AnswerForm::byte_array},
      {std::string(3 * kMiB, '\n'), AnswerForm::text},  // past the bound only after the first piece
  };
  for (const auto& c : cases) {
    write_file(dir / "f", c.bytes);
    const std::string whole = c.form == AnswerForm::text ? text_reference(c.bytes) : array_reference(c.bytes);
    const std::string label = std::to_string(c.bytes.size()) + " bytes, answer " + std::to_string(whole.size());
    const Result<std::string> at_bound = answer_of(dir / "f", c.form, whole.size());
    ASSERT_TRUE(at_bound) << label << ": " << at_bound.error();
    EXPECT_TRUE(*at_bound == whole) << label;
    const Result<std::string> past = answer_of(dir / "f", c.form, whole.size() - 1);
    ASSERT_FALSE(past) << label;
    EXPECT_EQ(past.error(), answer_too_large_text(whole.size() - 1)) << label;
    EXPECT_EQ(past.os_code(), 0) << label;
  }
  EXPECT_EQ(answer_too_large_text(3 * kMiB), "File too large: its answer would exceed 3 MiB");
  EXPECT_EQ(answer_too_large_text(1000), "File too large: its answer would exceed 1000 bytes");
}

TEST(FileAnswer, OnlyRegularFilesAreRead) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const AnswerForm form : {AnswerForm::text, AnswerForm::byte_array}) {
    EXPECT_EQ(answer_of(dir / "pipe", form).error(), kNotRegularFileText);
    EXPECT_EQ(answer_of("/dev/zero", form).error(), kNotRegularFileText);
    EXPECT_EQ(answer_of(dir.path().string(), form).os_code(), EISDIR);
  }
}

}  // namespace
}  // namespace velmora
