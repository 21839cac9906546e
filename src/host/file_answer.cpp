#include "host/file_answer.h"

#include <algorithm>
#include <memory>
#include <span>

#include "host/byte_array_json.h"
#include "host/json_string.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

constexpr size_t kPiece = size_t{1} << 20;

// The least text a file of `size` bytes can give: a text byte is at least one character, a
// byte of an array at least a digit and its comma.
uint64_t least_answer(AnswerForm form, uint64_t size) {
  if (form == AnswerForm::text) return size + 2;
  return size == 0 ? 2 : 2 * size + 1;
}

// The most: six characters a NUL ("\u0000"), four a byte of an array.
uint64_t most_answer(AnswerForm form, uint64_t size) { return (form == AnswerForm::text ? 6 : 4) * size + 2; }

}  // namespace

std::string answer_too_large_text(size_t limit) {
  const std::string amount = limit % (size_t{1} << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                            : std::to_string(limit) + " bytes";
  return "File too large: its answer would exceed " + amount;
}

Result<std::string> read_file_answer(const Fd& file, AnswerForm form, size_t limit) {
  Result<uint64_t> size = regular_file_size(file.get());
  if (!size) return size.take_error();
  if (least_answer(form, *size) > limit) return error(answer_too_large_text(limit));

  std::string out(1, form == AnswerForm::text ? '"' : '[');
  // Room for all the answer can hold, never copied as it grows; what is never written takes no
  // memory. One piece may go past the bound before the check sees it.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(most_answer(form, *size), limit + 6 * kPiece)));
  // Not filled first: only what a read puts there is ever touched, so a small file costs
  // little of the piece.
  const std::unique_ptr<uint8_t[]> held = std::make_unique_for_overwrite<uint8_t[]>(kPiece);
  const std::span<uint8_t> piece(held.get(), kPiece);
  std::string valid;   // a text piece made valid UTF-8
  size_t carried = 0;  // the start of a UTF-8 sequence cut by the end of the last piece
  for (;;) {
    Result<size_t> got = read_some(file.get(), piece.subspan(carried));
    if (!got) return got.take_error();
    const bool end = *got == 0;
    if (form == AnswerForm::byte_array) {
      append_byte_array_items(out, piece.data(), *got);
    } else {
      const std::string_view bytes(reinterpret_cast<const char*>(piece.data()), carried + *got);
      valid.clear();
      const size_t used = append_valid_utf8(valid, bytes, !end);
      append_json_string_content(out, valid);
      carried = bytes.size() - used;
      std::copy(piece.begin() + static_cast<long>(used), piece.begin() + static_cast<long>(bytes.size()), piece.begin());
    }
    // Checked as it grows, so a file that grows while it is read is cut off too. The closing
    // quote, or "]" for the last comma (or after "["), makes the whole.
    const bool closes_with_more = form == AnswerForm::text || out.size() == 1;
    if (out.size() + (closes_with_more ? 1 : 0) > limit) return error(answer_too_large_text(limit));
    if (end) break;
  }
  if (form == AnswerForm::text) {
    out.push_back('"');
  } else if (out.size() == 1) {
    out.push_back(']');
  } else {
    out.back() = ']';  // the last comma
  }
  return out;
}

}  // namespace velmora
