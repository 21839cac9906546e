#pragma once
// One reported photo, and its two JSON forms: the one the report reader writes and the ones
// the move commands accept back from the page.
#include <string>
#include <vector>

#include "host/json.h"
#include "host/result.h"

namespace velmora::report {

struct Entry {
  std::string album;
  std::string path;      // relative to the originals folder, "/" between segments
  std::string filename;  // travels with the entry; not used to find or move the photo

  bool operator==(const Entry&) const = default;
};

// Compact JSON array of {"album","path","filename"} objects, in list order.
std::string entries_json(const std::vector<Entry>& entries);

// Reads the `entries` argument: an array whose elements are objects with the three members
// (any order, other members ignored, a member given twice refused) or arrays of exactly three
// strings. Values are taken as they are. Failures give the bare reason; the caller wraps it.
Result<std::vector<Entry>> deserialize_entries(const Json& value);

}  // namespace velmora::report
