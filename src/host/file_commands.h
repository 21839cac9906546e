#pragma once
// Whole-file read and write and the debug log, the host's small file commands.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/given_paths.h"
#include "host/result.h"

namespace velmora {

inline constexpr char kDebugLogName[] = "brindle-debug.log";

// Each command takes the path as the system would (a relative one from the working folder,
// links followed) but walks it name by name, opens only what the walk reached, and never
// enters `denied`.

// The whole file as the JSON text of a byte array, read by the file service's bounded reader:
// failures, and a file whose answer would pass kMaxAnswerText (at once when its size says so),
// give "read " + path + ": " + the reason.
Result<std::string> read_whole_file_answer(const std::string& path, const DeniedPlaces& denied);

// Creates the missing parent folders (failures there are not reported on their own), then
// creates or truncates the file and writes every byte; failures give
// "write " + path + ": " + the system error text.
Status write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, const DeniedPlaces& denied);

// Appends the line and one line feed to the folder's debug log, creating the log but never the
// folder; failures give the system error text alone.
Status append_debug_line(const std::string& folder, const std::string& line, const DeniedPlaces& denied);

}  // namespace velmora
