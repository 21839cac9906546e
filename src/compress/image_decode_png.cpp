// PNG decoding with libpng into any of the eight layouts: palettes and
// transparency keys become colour and alpha channels, grey below 8 bits is
// widened, 16-bit samples stay 16-bit. No gamma or background is applied.
#include <bit>
#include <csetjmp>
#include <cstring>
#include <algorithm>
#include <memory>

#include <png.h>

#include "compress/image_internal.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace velmora::imaging {
namespace {

constexpr size_t kReadBufferSize = 65536;

// Everything the jump may cross lives here, outside the frame that calls
// setjmp, so no destructor is skipped.
struct PngDecode {
  int fd = -1;
  std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(kReadBufferSize);
  size_t buffered = 0;
  size_t position = 0;
  int read_errno = 0;
  std::string message;
  DecodedImage* image = nullptr;  // the caller's, reused across photos
  std::vector<png_bytep> rows;
  png_structp png = nullptr;
  png_infop info = nullptr;
  const DecodeGate* gate = nullptr;
  std::optional<Error> refusal;  // the gate's answer when it stops the decode
};

void on_error(png_structp png, png_const_charp text) {
  auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
  decode->message = text != nullptr ? text : "";
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Refills the buffer; false when the read failed. Apart from on_read, which libpng's error
// jump leaves: nothing with a destructor may live there.
bool refill(PngDecode& decode) {
  const Result<size_t> got = read_some(decode.fd, std::span(decode.buffer.get(), kReadBufferSize));
  if (!got) {
    decode.read_errno = got.os_code();
    return false;
  }
  decode.buffered = *got;
  decode.position = 0;
  return true;
}

void on_read(png_structp png, png_bytep out, size_t length) {
  auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  while (length > 0) {
    if (decode->position == decode->buffered) {
      if (!refill(*decode)) png_error(png, "read failure");
      if (decode->buffered == 0) png_error(png, "unexpected end of file");
    }
    const size_t take = std::min(length, decode->buffered - decode->position);
    std::memcpy(out, decode->buffer.get() + decode->position, take);
    decode->position += take;
    out += take;
    length -= take;
  }
}

std::optional<PixelLayout> layout_of(int color_type, int bit_depth) {
  const bool wide = bit_depth == 16;
  if (bit_depth != 8 && bit_depth != 16) return std::nullopt;
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return wide ? PixelLayout::L16 : PixelLayout::L8;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? PixelLayout::La16 : PixelLayout::La8;
    case PNG_COLOR_TYPE_RGB: return wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
    case PNG_COLOR_TYPE_RGB_ALPHA: return wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
    default: return std::nullopt;
  }
}

// Asks the gate, when there is one, whether the decode may go on; false when it may not. The
// library's own buffers are a few rows and the inflater's window.
bool admitted(PngDecode& decode, uint32_t width, uint32_t height, PixelLayout layout) {
  if (decode.gate == nullptr || !*decode.gate) return true;
  const uint64_t rows = uint64_t{4} * width * bytes_per_pixel(layout);
  Status answer = (*decode.gate)(DecodeNeed{width, height, layout, kReadBufferSize + rows + (uint64_t{256} << 10)});
  if (answer) return true;
  decode.refusal = answer.take_error();
  return false;
}

enum class Outcome { Decoded, Failed, TooLarge, Refused };

// Only trivially destructible locals below: libpng may jump out of any call.
Outcome run_decoder(PngDecode& decode) {
  png_structp png = decode.png;
  png_infop info = decode.info;
  if (setjmp(png_jmpbuf(png)) != 0) return Outcome::Failed;

  png_set_read_fn(png, &decode, on_read);
  // The decoded-size limit below is the real bound; PNG allows sides up to 2^31 - 1.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);

  // The layout the transforms below give, known before libpng sizes its
  // own row buffers from it.
  const int stored_type = png_get_color_type(png, info);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const int stored_depth = png_get_bit_depth(png, info);
  const int expanded_depth = stored_depth == 16 && stored_type != PNG_COLOR_TYPE_PALETTE ? 16 : 8;
  int expanded_type = stored_type;
  if (stored_type == PNG_COLOR_TYPE_PALETTE) expanded_type = PNG_COLOR_TYPE_RGB;
  if (keyed && expanded_type == PNG_COLOR_TYPE_GRAY) expanded_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  if (keyed && expanded_type == PNG_COLOR_TYPE_RGB) expanded_type = PNG_COLOR_TYPE_RGB_ALPHA;
  const std::optional<PixelLayout> expected = layout_of(expanded_type, expanded_depth);
  if (!expected) png_error(png, "unsupported colour type or bit depth");
  if (decoded_size(png_get_image_width(png, info), png_get_image_height(png, info), *expected) > kDecodedSizeLimit) {
    return Outcome::TooLarge;
  }
  if (!admitted(decode, png_get_image_width(png, info), png_get_image_height(png, info), *expected)) {
    return Outcome::Refused;
  }

  png_set_expand(png);
  if (png_get_bit_depth(png, info) == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const std::optional<PixelLayout> layout = layout_of(png_get_color_type(png, info), png_get_bit_depth(png, info));
  if (!layout || *layout != *expected) png_error(png, "unsupported colour type or bit depth");
  const size_t stride = size_t{width} * bytes_per_pixel(*layout);
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");

  reshape_image(*decode.image, width, height, *layout);
  uint8_t* base = has_16bit_samples(*layout) ? reinterpret_cast<uint8_t*>(decode.image->samples16.data())
                                              : decode.image->samples8.data();
  decode.rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) decode.rows[y] = base + stride * y;
  png_read_image(png, decode.rows.data());
  // Chunks after the image data are not needed.
  return Outcome::Decoded;
}

}  // namespace

Status decode_png_file(int fd, DecodedImage& image, const DecodeGate& gate) {
  auto decode = std::make_unique<PngDecode>();
  decode->fd = fd;
  decode->image = &image;
  decode->gate = &gate;
  decode->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, decode.get(), on_error, on_warning);
  if (decode->png == nullptr) return error(kMemoryLimitText);
  decode->info = png_create_info_struct(decode->png);
  Outcome outcome = Outcome::Failed;
  if (decode->info != nullptr) outcome = run_decoder(*decode);
  png_destroy_read_struct(&decode->png, &decode->info, nullptr);

  switch (outcome) {
    case Outcome::Decoded:
      return ok_status();
    case Outcome::TooLarge:
      return error(kMemoryLimitText);
    case Outcome::Refused:
      return std::move(*decode->refusal);
    case Outcome::Failed:
      break;
  }
  if (decode->read_errno != 0) return error(os_error_text(decode->read_errno));
  if (decode->message.empty()) return error("Format error decoding Png");
  return error("Format error decoding Png: " + decode->message);
}

}  // namespace velmora::imaging
