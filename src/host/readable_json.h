#pragma once
// One JSON text opened for the streaming JSON reader (simdjson On-Demand). The reader looks a
// few bytes past the end of the text, so a text whose allocation has that room is read in
// place and any other is copied once into a buffer that has it.
#include <simdjson.h>

#include <string>

namespace velmora {

class ReadableJson {
 public:
  explicit ReadableJson(const std::string& text);
  ReadableJson(const ReadableJson&) = delete;
  ReadableJson& operator=(const ReadableJson&) = delete;

  // The document, read once from its start; nothing when the reader does not take the text.
  simdjson::ondemand::document* document();

 private:
  simdjson::padded_string copy_;
  simdjson::padded_string_view view_;
  simdjson::ondemand::parser parser_;
  simdjson::ondemand::document document_;
};

}  // namespace velmora
