#include "host/readable_json.h"

#include "host/json_body.h"

namespace velmora {

ReadableJson::ReadableJson(const std::string& text) {
  if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING) {
    view_ = simdjson::padded_string_view(text.data(), text.size(), text.capacity());
  } else {
    copy_ = simdjson::padded_string(text.data(), text.size());
    view_ = simdjson::padded_string_view(copy_.data(), copy_.size(), copy_.size() + simdjson::SIMDJSON_PADDING);
  }
}

simdjson::ondemand::document* ReadableJson::document() {
  if (parser_.iterate(view_).get(document_) != simdjson::SUCCESS) return nullptr;
  return &document_;
}

std::string with_reading_room(std::string_view text) {
  std::string copy;
  copy.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  copy.append(text);
  return copy;
}

}  // namespace velmora
