#pragma once
// A whole file as the JSON text of one answer, written a piece at a time as the file is read:
// no copy of the file is held beside the text, and no answer grows past a bound.
#include <cstddef>
#include <string>

#include "host/result.h"
#include "platform/files.h"

namespace velmora {

enum class AnswerForm {
  byte_array,  // [n,n,...], as read_file answers
  text,        // one JSON string of the file's text, invalid UTF-8 as U+FFFD, as read_text_file answers
};

// The most JSON text one answer may hold. The web view holds an answer several times over on
// its way into the page (the string handed to it, the copy its message to the page's process
// carries, the page's string and what JSON.parse makes of it, up to two bytes a character
// each), so 64 MiB already costs it some hundreds of megabytes; the page's strings would end
// at 2^31 - 1 characters anyway.
inline constexpr size_t kMaxAnswerText = size_t{64} << 20;

// "File too large: its answer would exceed 64 MiB"
std::string answer_too_large_text(size_t limit);

// The open regular file from where it stands to its end as an answer's JSON text, or the
// too-large text once the text would pass `limit` (at once when the file's size alone says so).
// What is no regular file gives the file layer's failure (EISDIR, kNotRegularFileText).
Result<std::string> read_file_answer(const Fd& file, AnswerForm form, size_t limit = kMaxAnswerText);

}  // namespace velmora
