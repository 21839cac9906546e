#pragma once
// Streaming reader of comma-separated records: records end at "\n", "\r\n" or "\r", empty lines
// make no record, a field starting with a double quote is quoted ("" inside stands for one,
// text after the closing quote is appended), there is no escape character, an unterminated
// quote runs to the end of the input, and a leading UTF-8 byte-order mark is skipped. Fields are
// raw bytes; checking their encoding is the caller's business.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/result.h"

namespace velmora::report {

// Where the reader stood when it began a record.
struct CsvPosition {
  uint64_t line = 1;  // 1 + line feeds read so far
  uint64_t byte = 0;  // bytes read so far, the byte-order mark included
};

class CsvRecordReader {
 public:
  // Reads from `fd` (not owned) through a buffer of `buffer_size` bytes.
  explicit CsvRecordReader(int fd, size_t buffer_size = 64 * 1024);

  // The next record's fields and start position; false at the end of the input. A failed read
  // gives the system's error text.
  Result<bool> next(std::vector<std::string>& fields, CsvPosition& start);

 private:
  static constexpr int kEnd = -1;

  int peek();
  void advance();
  bool fill();
  void skip_byte_order_mark();
  // Reads one field; true when the record goes on with another field.
  bool read_field(std::string& field);
  bool read_quoted(std::string& field);
  bool read_unquoted(std::string& field);
  void take_until(std::string& field, const bool (&stops)[256]);

  int fd_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  int read_errno_ = 0;
  bool started_ = false;
  CsvPosition position_;
};

}  // namespace velmora::report
