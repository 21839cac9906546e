// The EXIF Orientation of a photo file. The container is recognised by its
// first bytes and its EXIF block (a TIFF structure) is found here; libexif
// parses the block. Every problem gives 1: the photo is then used as stored.
#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"
#include "platform/files.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// Sequential reads through an 8 KiB buffer, with skips and absolute seeks.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) {}

  bool read(uint8_t* out, size_t n) {
    while (n > 0) {
      if (pos_ == len_ && !fill()) return false;
      const size_t take = std::min(n, len_ - pos_);
      std::memcpy(out, buffer_.data() + pos_, take);
      pos_ += take;
      out += take;
      n -= take;
    }
    return true;
  }

  int get() {
    if (pos_ == len_ && !fill()) return -1;
    return buffer_[pos_++];
  }

  // Reads n bytes into a block that grows only as data arrives, so a lying
  // length field cannot make it allocate more than the file holds.
  std::optional<Bytes> read_block(uint64_t n) {
    constexpr uint64_t kStep = 1 << 20;
    Bytes block;
    while (block.size() < n) {
      const size_t at = block.size();
      const size_t step = static_cast<size_t>(std::min<uint64_t>(kStep, n - at));
      block.resize(at + step);
      if (!read(block.data() + at, step)) return std::nullopt;
    }
    return block;
  }

  // Reads to the end of the file.
  Bytes read_rest() {
    Bytes block(buffer_.begin() + static_cast<ptrdiff_t>(pos_), buffer_.begin() + static_cast<ptrdiff_t>(len_));
    pos_ = len_;
    while (fill()) {
      block.insert(block.end(), buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(len_));
      pos_ = len_;
    }
    return block;
  }

  bool skip(uint64_t n) {
    const size_t in_buffer = len_ - pos_;
    if (n <= in_buffer) {
      pos_ += static_cast<size_t>(n);
      return true;
    }
    return seek(position() + n);
  }

  uint64_t position() const { return file_pos_ - (len_ - pos_); }

  bool seek(uint64_t absolute) {
    if (!seek_to(fd_, absolute)) return false;
    file_pos_ = absolute;
    pos_ = len_ = 0;
    return true;
  }

 private:
  bool fill() {
    const Result<size_t> got = read_some(fd_, buffer_);
    if (!got || *got == 0) return false;
    len_ = *got;
    pos_ = 0;
    file_pos_ += len_;
    return true;
  }

  int fd_;
  std::array<uint8_t, 8192> buffer_{};
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t file_pos_ = 0;
};

uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

bool starts_with_exif_header(const Bytes& block) {
  return block.size() >= 6 && std::memcmp(block.data(), kExifHeader, 6) == 0;
}

// JPEG: the first APP1 segment that begins with the EXIF header. Segments are
// walked marker by marker; entropy-coded data after a start of scan is passed
// over up to the next marker, so the walk ends at the end-of-image marker.
std::optional<Bytes> jpeg_exif(BufferedFile& file) {
  int marker = -1;
  for (;;) {
    if (marker < 0) {
      if (file.get() != 0xFF) return std::nullopt;
      do marker = file.get();
      while (marker == 0xFF);
      if (marker < 0) return std::nullopt;
    }
    const int code = marker;
    marker = -1;
    if (code == 0xD9 || code == 0x00) return std::nullopt;
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) continue;
    uint8_t length_bytes[2];
    if (!file.read(length_bytes, 2)) return std::nullopt;
    const uint32_t length = be16(length_bytes);
    if (length < 2) return std::nullopt;
    if (code == 0xE1 && length - 2 >= 6) {
      std::optional<Bytes> payload = file.read_block(length - 2);
      if (!payload) return std::nullopt;
      if (starts_with_exif_header(*payload)) return payload;
      continue;
    }
    if (!file.skip(length - 2)) return std::nullopt;
    if (code != 0xDA) continue;
    // Entropy-coded data: 0xFF 0x00 is a stuffed byte, 0xFF 0xD0..0xD7 a restart.
    for (;;) {
      int b = file.get();
      if (b < 0) return std::nullopt;
      if (b != 0xFF) continue;
      do b = file.get();
      while (b == 0xFF);
      if (b < 0) return std::nullopt;
      if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) continue;
      marker = b;
      break;
    }
  }
}

// PNG: the eXIf chunk.
std::optional<Bytes> png_exif(BufferedFile& file) {
  for (;;) {
    uint8_t head[8];
    if (!file.read(head, 8)) return std::nullopt;
    const uint32_t length = be32(head);
    if (length > 0x7FFFFFFFu) return std::nullopt;
    if (std::memcmp(head + 4, "eXIf", 4) == 0) return file.read_block(length);
    if (std::memcmp(head + 4, "IEND", 4) == 0) return std::nullopt;
    if (!file.skip(uint64_t{length} + 4)) return std::nullopt;
  }
}

// WebP: the EXIF chunk of the RIFF container.
std::optional<Bytes> webp_exif(BufferedFile& file) {
  for (;;) {
    uint8_t head[8];
    if (!file.read(head, 8)) return std::nullopt;
    const uint32_t length = le32(head + 4);
    if (std::memcmp(head, "EXIF", 4) == 0) return file.read_block(length);
    if (!file.skip(uint64_t{length} + (length & 1))) return std::nullopt;
  }
}

// HEIF: the item of type "Exif" named in the meta box's item information and
// located by its item location box.
class BoxReader {
 public:
  BoxReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool has(size_t n) const { return size_ - pos_ >= n; }
  uint64_t uint(size_t bytes) {
    uint64_t v = 0;
    for (size_t k = 0; k < bytes; ++k) v = (v << 8) | data_[pos_ + k];
    pos_ += bytes;
    return v;
  }
  void skip(size_t n) { pos_ += n; }
  size_t pos() const { return pos_; }
  const uint8_t* at(size_t p) const { return data_ + p; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Box {
  uint32_t type;
  size_t body;  // offset of the body within the parent
  size_t size;  // size of the body
};

constexpr uint32_t fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// The child boxes of a box body held in memory.
std::vector<Box> child_boxes(const uint8_t* data, size_t size) {
  std::vector<Box> boxes;
  size_t at = 0;
  while (size - at >= 8) {
    uint64_t box_size = be32(data + at);
    const uint32_t type = be32(data + at + 4);
    size_t header = 8;
    if (box_size == 1) {
      if (size - at < 16) break;
      box_size = (uint64_t{be32(data + at + 8)} << 32) | be32(data + at + 12);
      header = 16;
    } else if (box_size == 0) {
      box_size = size - at;
    }
    if (box_size < header || box_size > size - at) break;
    boxes.push_back({type, at + header, static_cast<size_t>(box_size) - header});
    at += static_cast<size_t>(box_size);
  }
  return boxes;
}

std::optional<uint32_t> exif_item_id(const uint8_t* iinf, size_t size) {
  BoxReader r(iinf, size);
  if (!r.has(4)) return std::nullopt;
  const uint64_t version = r.uint(1);
  r.skip(3);
  const size_t count_bytes = version == 0 ? 2 : 4;
  if (!r.has(count_bytes)) return std::nullopt;
  r.skip(count_bytes);
  for (const Box& infe : child_boxes(r.at(r.pos()), size - r.pos())) {
    if (infe.type != fourcc("infe")) continue;
    BoxReader e(r.at(r.pos()) + infe.body, infe.size);
    if (!e.has(4)) continue;
    const uint64_t v = e.uint(1);
    e.skip(3);
    if (v < 2) continue;
    const size_t id_bytes = v == 2 ? 2 : 4;
    if (!e.has(id_bytes + 2 + 4)) continue;
    const auto id = static_cast<uint32_t>(e.uint(id_bytes));
    e.skip(2);
    if (e.uint(4) == fourcc("Exif")) return id;
  }
  return std::nullopt;
}

struct ItemLocation {
  uint32_t method = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
};

std::optional<ItemLocation> item_location(const uint8_t* iloc, size_t size, uint32_t wanted) {
  BoxReader r(iloc, size);
  if (!r.has(6)) return std::nullopt;
  const uint64_t version = r.uint(1);
  r.skip(3);
  const uint64_t sizes = r.uint(1);
  const size_t offset_size = sizes >> 4, length_size = sizes & 15;
  const uint64_t sizes2 = r.uint(1);
  const size_t base_size = sizes2 >> 4, index_size = (version == 1 || version == 2) ? (sizes2 & 15) : 0;
  const size_t id_bytes = version < 2 ? 2 : 4;
  if (!r.has(id_bytes)) return std::nullopt;
  const uint64_t count = r.uint(id_bytes);
  for (uint64_t item = 0; item < count; ++item) {
    if (!r.has(id_bytes)) return std::nullopt;
    const uint64_t id = r.uint(id_bytes);
    ItemLocation location;
    if (version == 1 || version == 2) {
      if (!r.has(2)) return std::nullopt;
      location.method = static_cast<uint32_t>(r.uint(2) & 15);
    }
    if (!r.has(2 + base_size + 2)) return std::nullopt;
    r.skip(2);
    const uint64_t base = r.uint(base_size);
    const uint64_t extents = r.uint(2);
    // Extents are read only as far as their bytes are present, so the work stays linear in
    // the box's size even when its fields are zero bytes wide.
    const size_t extent_bytes = index_size + offset_size + length_size;
    if (extent_bytes == 0 && extents > 0) {
      location.offset = base;
      if (id == wanted) return location;
      continue;
    }
    for (uint64_t k = 0; k < extents; ++k) {
      if (!r.has(extent_bytes)) return std::nullopt;
      r.skip(index_size);
      const uint64_t offset = r.uint(offset_size);
      const uint64_t length = r.uint(length_size);
      if (k == 0) {
        location.offset = base + offset;
        location.length = length;
      }
    }
    if (id == wanted && extents > 0) return location;
  }
  return std::nullopt;
}

std::optional<Bytes> heif_exif(BufferedFile& file) {
  // Top-level boxes up to the meta box, which is read whole.
  std::optional<Bytes> meta;
  for (;;) {
    uint8_t head[16];
    if (!file.read(head, 8)) return std::nullopt;
    uint64_t box_size = be32(head);
    uint64_t header = 8;
    if (box_size == 1) {
      if (!file.read(head + 8, 8)) return std::nullopt;
      box_size = (uint64_t{be32(head + 8)} << 32) | be32(head + 12);
      header = 16;
    }
    if (box_size != 0 && box_size < header) return std::nullopt;
    if (be32(head + 4) == fourcc("meta")) {
      meta = box_size == 0 ? file.read_rest() : file.read_block(box_size - header);
      break;
    }
    if (box_size == 0 || !file.skip(box_size - header)) return std::nullopt;
  }
  if (!meta || meta->size() < 4) return std::nullopt;
  const uint8_t* body = meta->data() + 4;  // after version and flags
  const size_t body_size = meta->size() - 4;
  std::optional<uint32_t> id;
  const std::vector<Box> children = child_boxes(body, body_size);
  for (const Box& box : children) {
    if (box.type == fourcc("iinf")) id = exif_item_id(body + box.body, box.size);
  }
  if (!id) return std::nullopt;
  std::optional<ItemLocation> location;
  for (const Box& box : children) {
    if (box.type == fourcc("iloc")) location = item_location(body + box.body, box.size, *id);
  }
  if (!location) return std::nullopt;
  Bytes item;
  if (location->method == 0) {
    if (!file.seek(location->offset)) return std::nullopt;
    std::optional<Bytes> read = file.read_block(location->length);
    if (!read) return std::nullopt;
    item = std::move(*read);
  } else if (location->method == 1) {
    const auto idat = std::find_if(children.begin(), children.end(), [](const Box& b) { return b.type == fourcc("idat"); });
    if (idat == children.end() || location->offset > idat->size || location->length > idat->size - location->offset) {
      return std::nullopt;
    }
    const uint8_t* start = body + idat->body + location->offset;
    item.assign(start, start + location->length);
  } else {
    return std::nullopt;
  }
  // The item starts with the offset of the TIFF header after this field.
  if (item.size() < 4) return std::nullopt;
  const uint64_t skip = uint64_t{be32(item.data())} + 4;
  if (skip > item.size()) return std::nullopt;
  return Bytes(item.begin() + static_cast<ptrdiff_t>(skip), item.end());
}

bool is_heif(const uint8_t* head, size_t got) {
  if (got < 12 || std::memcmp(head + 4, "ftyp", 4) != 0) return false;
  static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
  for (const char* brand : kBrands) {
    if (std::memcmp(head + 8, brand, 4) == 0) return true;
  }
  return false;
}

// The EXIF block of the file, by its container.
std::optional<Bytes> find_exif_block(BufferedFile& file) {
  uint8_t head[12] = {};
  size_t got = 0;
  while (got < 2) {
    const int b = file.get();
    if (b < 0) return std::nullopt;
    head[got++] = static_cast<uint8_t>(b);
  }
  if (head[0] == 0xFF && head[1] == 0xD8) return jpeg_exif(file);
  while (got < sizeof head) {
    const int b = file.get();
    if (b < 0) break;
    head[got++] = static_cast<uint8_t>(b);
  }
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (got >= 8 && std::memcmp(head, kPng, 8) == 0) {
    // The bytes read past the signature start the first chunk: go back to it.
    if (!file.seek(8)) return std::nullopt;
    return png_exif(file);
  }
  if (got >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) {
    Bytes block(head, head + got);
    Bytes rest = file.read_rest();
    block.insert(block.end(), rest.begin(), rest.end());
    return block;
  }
  if (got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return webp_exif(file);
  if (is_heif(head, got)) {
    if (!file.seek(0)) return std::nullopt;
    return heif_exif(file);
  }
  return std::nullopt;
}

// Orientation of IFD0 in a TIFF structure (with or without the EXIF header).
uint32_t orientation_in_block(Bytes block) {
  if (!starts_with_exif_header(block)) block.insert(block.begin(), kExifHeader, kExifHeader + 6);
  if (block.size() > 0xFFFFFFFFu) return 1;
  ExifData* data = exif_data_new();
  if (data == nullptr) return 1;
  // Keep every field as stored: no conversions to the standard's types.
  exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data, block.data(), static_cast<unsigned int>(block.size()));
  uint32_t orientation = 1;
  const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry != nullptr && entry->data != nullptr && entry->components > 0) {
    const ExifByteOrder order = exif_data_get_byte_order(data);
    switch (entry->format) {
      case EXIF_FORMAT_BYTE:
        if (entry->size >= 1) orientation = entry->data[0];
        break;
      case EXIF_FORMAT_SHORT:
        if (entry->size >= 2) orientation = exif_get_short(entry->data, order);
        break;
      case EXIF_FORMAT_LONG:
        if (entry->size >= 4) orientation = exif_get_long(entry->data, order);
        break;
      default:
        break;
    }
  }
  exif_data_unref(data);
  return orientation;
}

}  // namespace

uint32_t read_orientation(const std::string& path) {
  // Opened without blocking: a FIFO given as a photo cannot hold the caller.
  const Result<Fd> opened = open_path(path, OpenMode::read);
  return opened ? read_orientation(*opened) : 1;
}

uint32_t read_orientation(const Fd& opened) {
  // Regular files only.
  if (!check_regular_file(opened.get())) return 1;
  BufferedFile file(opened.get());
  std::optional<Bytes> block = find_exif_block(file);
  if (!block) return 1;
  return orientation_in_block(std::move(*block));
}

}  // namespace velmora
