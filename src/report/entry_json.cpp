#include <array>
#include <optional>
#include <string_view>

#include "host/args.h"
#include "host/json_string.h"
#include "report/entry.h"

namespace velmora::report {
namespace {

constexpr std::array<std::string_view, 3> kFieldNames = {"album", "path", "filename"};

Result<std::string> string_field(const Json& value) {
  if (!value.is_string()) return error(invalid_type_reason(value, "a string"));
  return value.get<std::string>();
}

// Members are visited in the order the page wrote them, so the first offending member decides
// the reason; missing members are named afterwards in declaration order.
Result<Entry> entry_from_object(const Json& object) {
  std::array<std::optional<std::string>, 3> fields;
  for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
    for (size_t i = 0; i < kFieldNames.size(); ++i) {
      if (key != kFieldNames[i]) continue;
      if (fields[i]) return error("duplicate field `" + std::string(kFieldNames[i]) + "`");
      auto text = string_field(value);
      if (!text) return text.take_error();
      fields[i] = std::move(*text);
    }
  }
  for (size_t i = 0; i < kFieldNames.size(); ++i) {
    if (!fields[i]) return error("missing field `" + std::string(kFieldNames[i]) + "`");
  }
  return Entry{std::move(*fields[0]), std::move(*fields[1]), std::move(*fields[2])};
}

Result<Entry> entry_from_array(const Json& array) {
  std::array<std::string, 3> fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i >= array.size()) {
      return error("invalid length " + std::to_string(i) + ", expected struct Entry with 3 elements");
    }
    auto text = string_field(array[i]);
    if (!text) return text.take_error();
    fields[i] = std::move(*text);
  }
  if (array.size() > fields.size()) {
    return error("invalid length " + std::to_string(array.size()) + ", expected fewer elements in array");
  }
  return Entry{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

}  // namespace

Result<std::vector<Entry>> deserialize_entries(const Json& value) {
  if (!value.is_array()) return error(invalid_type_reason(value, "a sequence"));
  std::vector<Entry> entries;
  entries.reserve(value.size());
  for (const Json& element : value) {
    Result<Entry> entry = element.is_object()  ? entry_from_object(element)
                          : element.is_array() ? entry_from_array(element)
                                               : Result<Entry>(error(invalid_type_reason(element, "struct Entry")));
    if (!entry) return entry.take_error();
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// Written straight into text: a large report would spend more time building a tree than reading.
std::string entries_json(const std::vector<Entry>& entries) {
  std::string out = "[";
  for (const Entry& entry : entries) {
    if (out.size() > 1) out.push_back(',');
    out.append("{\"album\":");
    append_json_string(out, entry.album);
    out.append(",\"path\":");
    append_json_string(out, entry.path);
    out.append(",\"filename\":");
    append_json_string(out, entry.filename);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

}  // namespace velmora::report
