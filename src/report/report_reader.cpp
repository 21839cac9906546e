#include "report/report_reader.h"

#include "host/given_paths.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/utf8.h"
#include "report/csv_records.h"
#include "report/folder_walk.h"
#include "report/white_space.h"

namespace velmora::report {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The last component of the path the way the platform names it: trailing separators and "."
// components don't count, and ".." names no file.
std::optional<std::string_view> file_name_of(std::string_view path) {
  std::optional<std::string_view> last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") last = part;
    start = slash + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

std::optional<std::string> utf8_failure(const std::vector<std::string>& fields, uint64_t record,
                                        const CsvPosition& at) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t valid = valid_utf8_prefix(fields[i]);
    if (valid == fields[i].size()) continue;
    const std::string field = std::to_string(i);
    return "CSV parse error: record " + std::to_string(record) + " (line " + std::to_string(at.line) +
           ", field: " + field + ", byte: " + std::to_string(at.byte) +
           "): invalid utf-8: invalid UTF-8 in field " + field + " near byte index " + std::to_string(valid);
  }
  return std::nullopt;
}

std::string_view field_at(const std::vector<std::string>& fields, std::optional<size_t> column) {
  if (!column || *column >= fields.size()) return {};
  return fields[*column];
}

std::string_view before_first_slash(std::string_view path) { return path.substr(0, path.find('/')); }

std::string_view after_last_slash(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct Columns {
  std::optional<size_t> album, path, filename;
};

std::optional<Entry> entry_from_row(const std::vector<std::string>& fields, const Columns& columns) {
  std::string album(trim_white_space(field_at(fields, columns.album)));
  std::string path(trim_white_space(field_at(fields, columns.path)));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string filename(trim_white_space(field_at(fields, columns.filename)));
  if (path.empty()) return std::nullopt;
  if (filename.empty()) filename = after_last_slash(path);
  if (album.empty()) album = before_first_slash(path);
  return Entry{std::move(album), std::move(path), std::move(filename)};
}

}  // namespace


std::optional<size_t> find_column(const std::vector<std::string>& header, std::string_view name) {
  for (size_t i = 0; i < header.size(); ++i) {
    if (equals_ignoring_ascii_case(trim_white_space(header[i]), name)) return i;
  }
  return std::nullopt;
}

bool has_csv_extension(std::string_view path) {
  const auto name = file_name_of(path);
  if (!name) return false;
  const size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return equals_ignoring_ascii_case(name->substr(dot + 1), "csv");
}

Result<std::vector<Entry>> parse_report(const std::string& report_path, const DeniedPlaces& denied) {
  if (!has_csv_extension(report_path)) return error(std::string(kNotCsvText));
  Result<Fd> opened = open_as_given(report_path, OpenMode::read, denied);
  if (!opened) return opened.take_error();
  const Fd file = std::move(*opened);
  // A FIFO opened without blocking would read as an empty report.
  if (Status regular = check_regular_file(file.get()); !regular) return regular.take_error();

  CsvRecordReader reader(file.get());
  std::vector<std::string> fields;
  CsvPosition at;
  uint64_t record = 0;

  auto header_read = reader.next(fields, at);
  if (!header_read) return header_read.take_error();
  if (auto failure = utf8_failure(fields, record, at)) return error(std::move(*failure));
  const Columns columns{find_column(fields, "album"), find_column(fields, "path"), find_column(fields, "filename")};

  std::vector<Entry> entries;
  for (;;) {
    auto more = reader.next(fields, at);
    if (!more) return more.take_error();
    if (!*more) break;
    ++record;
    if (auto failure = utf8_failure(fields, record, at)) return error(std::move(*failure));
    if (auto entry = entry_from_row(fields, columns)) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace velmora::report
