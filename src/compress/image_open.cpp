// Opening a photo: the decoder is chosen by the file's extension alone.
#include <array>
#include <cstdio>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace velmora {
namespace imaging {
namespace {

enum class Decoder { Jpeg, Png, None };

struct FormatRow {
  const char* extension;
  const char* name;
  Decoder decoder;
};

constexpr std::array<FormatRow, 24> kFormats{{
    {"jpg", "Jpeg", Decoder::Jpeg},     {"jpeg", "Jpeg", Decoder::Jpeg},  {"jfif", "Jpeg", Decoder::Jpeg},
    {"png", "Png", Decoder::Png},       {"apng", "Png", Decoder::Png},    {"gif", "Gif", Decoder::None},
    {"webp", "WebP", Decoder::None},    {"pbm", "Pnm", Decoder::None},    {"pam", "Pnm", Decoder::None},
    {"ppm", "Pnm", Decoder::None},      {"pgm", "Pnm", Decoder::None},    {"pnm", "Pnm", Decoder::None},
    {"tif", "Tiff", Decoder::None},     {"tiff", "Tiff", Decoder::None},  {"tga", "Tga", Decoder::None},
    {"dds", "Dds", Decoder::None},      {"bmp", "Bmp", Decoder::None},    {"ico", "Ico", Decoder::None},
    {"hdr", "Hdr", Decoder::None},      {"exr", "OpenExr", Decoder::None}, {"ff", "Farbfeld", Decoder::None},
    {"avif", "Avif", Decoder::None},    {"qoi", "Qoi", Decoder::None},    {nullptr, nullptr, Decoder::None},
}};

const FormatRow* find_format(const std::string& extension) {
  if (!is_valid_utf8(extension)) return nullptr;
  std::string lower = extension;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const FormatRow& row : kFormats) {
    if (row.extension != nullptr && lower == row.extension) return &row;
  }
  return nullptr;
}

// One code point as a quoted string writes it.
void append_escaped(std::string& out, uint32_t cp, std::string_view raw) {
  switch (cp) {
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", cp);
    out += buffer;
    return;
  }
  out += raw;
}

// The extension between quotation marks with the escapes of a quoted string;
// bytes that are not UTF-8 show as \xHH.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    const size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b0);
      out += buffer;
      ++i;
      continue;
    }
    uint32_t cp = length == 1 ? b0 : (b0 & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    append_escaped(out, cp, text.substr(i, length));
    i += length;
  }
  out += '"';
  return out;
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
  // The last component: trailing separators and "." components name none of their own.
  while (!path.empty()) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string unrecognized_extension_text(std::string_view extension) {
  return "The file extension `." + quoted(extension) + "` was not recognized as an image format";
}

Status open_image_into(const std::string& path, DecodedImage& image, const DecodeGate& gate) {
  // Never blocks in open: a FIFO or device given as a photo is refused by the reader.
  const Result<Fd> file = open_path(path, OpenMode::read);
  if (!file) return error(file.error());
  return decode_image_file(*file, path, image, gate);
}

Status decode_image_file(const Fd& file, std::string_view path, DecodedImage& image, const DecodeGate& gate) {
  const std::optional<std::string> extension = imaging::path_extension(path);
  if (Status regular = check_regular_file(file.get()); !regular) return regular.take_error();
  if (!extension) return error("The image format could not be determined");
  const imaging::FormatRow* format = imaging::find_format(*extension);
  if (format == nullptr) return error(imaging::unrecognized_extension_text(*extension));
  switch (format->decoder) {
    case imaging::Decoder::Jpeg:
      return imaging::decode_jpeg_file(file, image, gate);
    case imaging::Decoder::Png:
      return imaging::decode_png_file(file.get(), image, gate);
    case imaging::Decoder::None:
      break;
  }
  return error(std::string("The image format ") + format->name + " is not supported");
}

}  // namespace imaging

Result<DecodedImage> open_image(const std::string& path) {
  DecodedImage image;
  Status opened = imaging::open_image_into(path, image);
  if (!opened) return opened.take_error();
  return image;
}

Result<DecodedImage> load_upright_image(const std::string& path) {
  const uint32_t orientation = read_orientation(path);
  Result<DecodedImage> image = open_image(path);
  if (!image) return error(to_valid_utf8(path) + ": " + image.error());
  return apply_orientation(std::move(image.value()), orientation);
}

}  // namespace velmora
