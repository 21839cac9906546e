#pragma once
// JSON text as the streaming JSON reader (simdjson) takes it: the reader looks a few bytes
// past the end of the text, so a text whose allocation has that room is read in place and
// any other is copied once into a buffer that has it.
#include <simdjson.h>

#include <string>

namespace velmora {

class ReadableJson {
 public:
  explicit ReadableJson(const std::string& text);
  ReadableJson(const ReadableJson&) = delete;
  ReadableJson& operator=(const ReadableJson&) = delete;
  const simdjson::padded_string_view& view() const { return view_; }

 private:
  simdjson::padded_string copy_;
  simdjson::padded_string_view view_;
};

}  // namespace velmora
