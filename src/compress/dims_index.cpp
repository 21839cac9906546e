#include "compress/dims_index.h"

#include "compress/file_system.h"
#include "host/json.h"

namespace velmora {

std::string dims_index_json(const DimsIndex& index) {
  // Written by hand from the ordered map: a JSON tree would search its members on every insert.
  std::string out = "{";
  for (const auto& [rel, size] : index) {
    if (out.size() > 1) out += ',';
    // Keys are valid UTF-8 already; "replace" only guards against a caller that isn't.
    out += Json(rel).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ":[";
    out += std::to_string(size.width);
    out += ',';
    out += std::to_string(size.height);
    out += ']';
  }
  out += '}';
  return out;
}

Status write_dims_index(const std::string& path, const DimsIndex& index) {
  return write_whole_file(path, dims_index_json(index));
}

}  // namespace velmora
