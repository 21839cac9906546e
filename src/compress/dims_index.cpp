#include "compress/dims_index.h"

#include "compress/temp_paths.h"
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

Status write_dims_index(const Fd& temp_folder, const DimsIndex& index) {
  const std::string text = dims_index_json(index);
  return replace_file(temp_folder, kDimsFileName,
                      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
