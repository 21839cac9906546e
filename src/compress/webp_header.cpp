#include "compress/webp_header.h"

#include <cstring>

namespace velmora {
namespace {

// RIFF header (12) + chunk header (8) + the longest size field we read (VP8: 10 bytes).
constexpr size_t kHeaderBytes = 12 + 8 + 10;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le24(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(p[2]) << 16; }
uint32_t le32(const uint8_t* p) { return le24(p) | static_cast<uint32_t>(p[3]) << 24; }

bool starts_with(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

std::optional<ImageSize> webp_size_from_header(const uint8_t* bytes, size_t size) {
  if (size < 20 || !starts_with(bytes, "RIFF") || !starts_with(bytes + 8, "WEBP")) return std::nullopt;
  const uint8_t* chunk = bytes + 12;
  const uint8_t* data = chunk + 8;
  const size_t data_size = size - 20;
  const uint32_t chunk_size = le32(chunk + 4);

  if (starts_with(chunk, "VP8 ")) {
    // Frame tag (3 bytes), start code 9d 01 2a, then 14-bit width and height.
    if (data_size < 10 || chunk_size < 10) return std::nullopt;
    if (data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a) return std::nullopt;
    return ImageSize{le16(data + 6) & 0x3fff, le16(data + 8) & 0x3fff};
  }
  if (starts_with(chunk, "VP8L")) {
    // Signature 0x2f, then width-1 and height-1 in 14 bits each.
    if (data_size < 5 || chunk_size < 5 || data[0] != 0x2f) return std::nullopt;
    const uint32_t bits = le32(data + 1);
    return ImageSize{(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
  }
  if (starts_with(chunk, "VP8X")) {
    // Flags (1 byte), reserved (3), canvas width-1 and height-1 in 24 bits each.
    if (data_size < 10 || chunk_size < 10) return std::nullopt;
    return ImageSize{le24(data + 4) + 1, le24(data + 7) + 1};
  }
  return std::nullopt;
}

namespace {

// Opened without blocking and checked to be a regular file, so a FIFO or device in a
// thumbnail's place can never hold the job.
std::optional<ImageSize> size_from_open_file(Result<Fd> file) {
  if (!file || !check_regular_file(file->get())) return std::nullopt;
  uint8_t header[kHeaderBytes];
  Result<size_t> have = read_up_to(*file, header);
  if (!have) return std::nullopt;
  return webp_size_from_header(header, *have);
}

}  // namespace

std::optional<ImageSize> read_webp_size(FolderBelow folder, std::string_view name) {
  const auto [subfolder, file_name] = split_last_name(name);
  Result<HeldFolder> parent = enter_path_below(folder, subfolder, false, OpenMode::location);
  if (!parent || denied_below(*parent, file_name)) return std::nullopt;
  return size_from_open_file(open_child(parent->fd, file_name, OpenMode::read));
}

std::optional<ImageSize> read_webp_size(const std::string& path) {
  return size_from_open_file(open_path(path, OpenMode::read));
}

}  // namespace velmora
