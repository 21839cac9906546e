#pragma once
// Reads a client's deletion report (CSV) into entries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"
#include "platform/path_walk.h"
#include "report/entry.h"

namespace velmora::report {

inline constexpr std::string_view kNotCsvText = "Please provide the CSV report (Download CSV from the dashboard).";

// Index of the first header field that, trimmed, equals `name` with ASCII letters folded.
std::optional<size_t> find_column(const std::vector<std::string>& header, std::string_view name);

// True when the file name of `path` has the extension "csv" in any letter case.
bool has_csv_extension(std::string_view path);

// The entries of the report, in file order, or the error text of the first failure; a report in
// a denied place is refused (kProfileRefusalText) and never opened.
Result<std::vector<Entry>> parse_report(const std::string& report_path, const DeniedPlaces& denied);

}  // namespace velmora::report
