#pragma once
// Byte arrays cross the bridge as JSON arrays of numbers; this writes one straight into text
// (every upload passes through here, so no JSON tree is built).
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// "[1,2,255]"; "[]" for no bytes.
std::string byte_array_json(const uint8_t* data, size_t size);

// Each byte's number and a comma after it ("1,2,255,"), for an array written a piece at a time.
void append_byte_array_items(std::string& out, const uint8_t* data, size_t size);

// The same text written number by number; defines what the fast writer must give.
std::string byte_array_json_plain(const uint8_t* data, size_t size);

}  // namespace velmora
