#include "report/csv_records.h"

#include <cstring>
#include <span>

#include "platform/files.h"

namespace velmora::report {

// Room for the three bytes of the byte-order mark at least.
CsvRecordReader::CsvRecordReader(int fd, size_t buffer_size) : fd_(fd), buffer_(buffer_size < 4 ? 4 : buffer_size) {}

// Reads more bytes behind those not yet consumed.
bool CsvRecordReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  auto* free_space = reinterpret_cast<uint8_t*>(buffer_.data() + end_);
  const Result<size_t> got = read_some(fd_, std::span(free_space, buffer_.size() - end_));
  if (got && *got > 0) {
    end_ += *got;
    return true;
  }
  if (!got) read_errno_ = got.os_code();
  eof_ = true;
  return false;
}

int CsvRecordReader::peek() {
  if (begin_ == end_ && !fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[begin_]);
}

void CsvRecordReader::advance() {
  if (buffer_[begin_] == '\n') ++position_.line;
  ++position_.byte;
  ++begin_;
}

void CsvRecordReader::skip_byte_order_mark() {
  while (end_ - begin_ < 3 && fill()) {
  }
  if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
    for (int i = 0; i < 3; ++i) advance();
  }
}

// Copies the bytes before the first of `stops` in the buffer to the field.
void CsvRecordReader::take_until(std::string& field, const bool (&stops)[256]) {
  const char* from = buffer_.data() + begin_;
  const char* end = buffer_.data() + end_;
  const char* p = from;
  while (p < end && !stops[static_cast<unsigned char>(*p)]) ++p;
  field.append(from, p);
  begin_ += static_cast<size_t>(p - from);
  position_.byte += static_cast<uint64_t>(p - from);
}

namespace {
constexpr auto stop_table(std::initializer_list<unsigned char> bytes) {
  struct Table {
    bool stops[256] = {};
  } table;
  for (unsigned char b : bytes) table.stops[b] = true;
  return table;
}
constexpr auto kUnquotedStops = stop_table({',', '\n', '\r'});
constexpr auto kQuotedStops = stop_table({'"', '\n'});
}  // namespace

bool CsvRecordReader::read_unquoted(std::string& field) {
  for (;;) {
    take_until(field, kUnquotedStops.stops);
    const int c = peek();
    if (c == kEnd) return false;
    if (!kUnquotedStops.stops[c]) continue;  // the buffer ran out and was refilled
    advance();
    if (c == ',') return true;
    if (c == '\r' && peek() == '\n') advance();
    return false;
  }
}

bool CsvRecordReader::read_quoted(std::string& field) {
  advance();  // the opening quote
  for (;;) {
    take_until(field, kQuotedStops.stops);
    const int c = peek();
    if (c == kEnd) return false;
    if (!kQuotedStops.stops[c]) continue;  // the buffer ran out and was refilled
    advance();
    if (c == '\n') {
      field.push_back('\n');  // taken one by one so that advance counts the line
      continue;
    }
    if (peek() == '"') {
      field.push_back('"');
      advance();
      continue;
    }
    return read_unquoted(field);  // what follows the closing quote belongs to the field
  }
}

bool CsvRecordReader::read_field(std::string& field) {
  field.clear();
  if (peek() == '"') return read_quoted(field);
  return read_unquoted(field);
}

Result<bool> CsvRecordReader::next(std::vector<std::string>& fields, CsvPosition& start) {
  start = position_;
  if (!started_) {
    started_ = true;
    skip_byte_order_mark();
  }
  for (int c = peek(); c == '\n' || c == '\r'; c = peek()) advance();
  if (peek() == kEnd) {
    fields.clear();
    if (read_errno_ != 0) return os_failure("", read_errno_);
    return false;
  }
  size_t count = 0;
  bool more = true;
  while (more) {
    if (count == fields.size()) fields.emplace_back();
    more = read_field(fields[count]);
    ++count;
  }
  fields.resize(count);
  if (read_errno_ != 0) return os_failure("", read_errno_);
  return true;
}

}  // namespace velmora::report
