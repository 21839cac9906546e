// JPEG decoding with libjpeg-turbo. The library reports faults through an
// error manager that jumps back here, so damaged data never ends the process.
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include <jpeglib.h>
#include <jerror.h>

#include "compress/image_internal.h"
#include "compress/jpeg_warnings.h"
#include "platform/files.h"

namespace velmora::imaging {
namespace {

// The file is read in pieces of this size as the library asks for data, never held whole.
constexpr size_t kReadPiece = size_t{1} << 20;

// Everything the jump may cross lives here, outside the frame that calls
// setjmp, so no destructor is skipped.
struct JpegDecode {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  int failure_code = 0;
  bool in_header = true;  // until the frame and first scan headers are read
  bool ran_out = false;   // the file ended and the library went on with an end marker of its own
  bool damaged = false;   // a warning told of damage
  bool rows_in = false;   // every row is decoded; what follows is read only for what it tells
  // Per component, the coefficients whose last bit a scan has brought (bit k for coefficient k).
  uint64_t complete_coefficients[MAX_COMPONENTS] = {};
  char message[JMSG_LENGTH_MAX] = {};
  DecodedImage* image = nullptr;  // the caller's, reused across photos
  std::vector<uint8_t> cmyk_row;
  // The data source: the file, read piece by piece.
  jpeg_source_mgr source{};
  const Fd* file = nullptr;
  std::unique_ptr<uint8_t[]> piece;
  bool file_ended = false;
  bool file_empty = true;  // until a byte is read
  size_t trailing_zeros = 0;  // the zero bytes that what was read so far ends with
  std::optional<Error> read_failure;
  const DecodeGate* gate = nullptr;
  std::optional<Error> refusal;  // the gate's answer when it stops the decode
};

[[noreturn]] void fail(j_common_ptr common) {
  auto* decode = static_cast<JpegDecode*>(common->client_data);
  decode->failure_code = common->err->msg_code;
  (*common->err->format_message)(common, decode->message);
  std::longjmp(decode->jump, 1);
}

void on_error_exit(j_common_ptr common) { fail(common); }

// Ends the decode with the text of one of the library's own messages.
[[noreturn]] void fail_with(j_common_ptr common, int code) {
  common->err->msg_code = code;
  fail(common);
}

// A warning that tells of damage ends the decode with its text; told after the file ran out,
// it is the file's premature end that the library covered up. Other warnings are let be.
void on_emit_message(j_common_ptr common, int level) {
  if (level >= 0) return;
  auto* decode = static_cast<JpegDecode*>(common->client_data);
  const jpeg_decompress_struct& info = decode->info;
  const jpeg_error_mgr& err = *common->err;
  if (err.msg_code == JWRN_JPEG_EOF) decode->ran_out = true;
  const JpegWarning warning{
      .code = err.msg_code,
      .skipped_bytes = err.msg_parm.i[0],
      .before_marker = err.msg_parm.i[1],
      .in_image_data = !decode->in_header,
      .arithmetic = info.arith_code != 0,
      .in_last_row = info.input_iMCU_row + 1 >= info.total_iMCU_rows,
      .trailing_zeros = decode->trailing_zeros,
  };
  if (!tells_of_damage(warning)) return;
  decode->damaged = true;
  if (decode->ran_out) fail_with(common, JWRN_JPEG_EOF);
  fail(common);
}

// A scan's header has been read: the coefficients it brings to their last bit.
void note_scan(JpegDecode& decode) {
  const jpeg_decompress_struct& info = decode.info;
  uint64_t bits = ~uint64_t{0};  // a sequential scan brings every coefficient whole
  if (info.progressive_mode) {
    bits = 0;
    if (info.Al == 0) {
      for (int k = info.Ss; k <= info.Se && k < DCTSIZE2; ++k) bits |= uint64_t{1} << k;
    }
  }
  for (int c = 0; c < info.comps_in_scan; ++c) {
    decode.complete_coefficients[info.cur_comp_info[c]->component_index] |= bits;
  }
}

// Every coefficient of every component has had its last bit. The format would let a
// progressive file stop earlier, but encoders don't: that is what a file cut between two
// scans looks like, whether or not an end marker follows the cut.
bool every_coefficient_complete(const JpegDecode& decode) {
  for (int c = 0; c < decode.info.num_components; ++c) {
    if (decode.complete_coefficients[c] != ~uint64_t{0}) return false;
  }
  return true;
}

void on_output_message(j_common_ptr) {}

JpegDecode& decode_of(j_decompress_ptr info) { return *static_cast<JpegDecode*>(info->client_data); }

// The next piece of the file into the buffer; false when reading failed. Its locals are gone
// before the caller may jump.
bool read_piece(JpegDecode& decode, size_t& got) {
  got = 0;
  if (decode.file_ended) return true;
  if (!decode.piece) decode.piece.reset(new uint8_t[kReadPiece]);
  Result<size_t> read = read_up_to(*decode.file, std::span<uint8_t>(decode.piece.get(), kReadPiece));
  if (!read) {
    decode.read_failure = read.take_error();
    return false;
  }
  got = *read;
  decode.file_ended = got < kReadPiece;
  if (got > 0) decode.file_empty = false;
  size_t zeros = 0;
  while (zeros < got && decode.piece[got - 1 - zeros] == 0) ++zeros;
  decode.trailing_zeros = zeros == got ? decode.trailing_zeros + got : zeros;
  return true;
}

void source_init(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr info) {
  JpegDecode& decode = decode_of(info);
  size_t got = 0;
  if (!read_piece(decode, got)) std::longjmp(decode.jump, 1);
  if (got > 0) {
    decode.source.next_input_byte = decode.piece.get();
    decode.source.bytes_in_buffer = got;
    return TRUE;
  }
  // At the end, as the library's own sources do: an empty file is an error; otherwise a
  // warning, then an end marker of our own.
  if (decode.file_empty) ERREXIT(info, JERR_INPUT_EMPTY);
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  WARNMS(info, JWRN_JPEG_EOF);
  decode.source.next_input_byte = kEnd;
  decode.source.bytes_in_buffer = 2;
  return TRUE;
}

void source_skip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& source = decode_of(info).source;
  while (static_cast<size_t>(count) > source.bytes_in_buffer) {
    count -= static_cast<long>(source.bytes_in_buffer);
    source_fill(info);
  }
  source.next_input_byte += count;
  source.bytes_in_buffer -= static_cast<size_t>(count);
}

void source_term(j_decompress_ptr) {}

void use_file_source(JpegDecode& decode) {
  decode.source.init_source = source_init;
  decode.source.fill_input_buffer = source_fill;
  decode.source.skip_input_data = source_skip;
  decode.source.resync_to_restart = jpeg_resync_to_restart;
  decode.source.term_source = source_term;
  decode.info.src = &decode.source;
}

// The library's own buffers for an image of this header: the pieces of the file, the rows it
// works on, and for a file of several scans all its coefficients.
uint64_t decoder_bytes(const jpeg_decompress_struct& info) {
  uint64_t bytes = kReadPiece + (uint64_t{64} << 10) +
                   uint64_t{64} * info.image_width * static_cast<uint64_t>(info.num_components);
  if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))) {
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& component = info.comp_info[c];
      const uint64_t across = (uint64_t{component.width_in_blocks} + component.h_samp_factor - 1) /
                              component.h_samp_factor * component.h_samp_factor;
      const uint64_t down = (uint64_t{component.height_in_blocks} + component.v_samp_factor - 1) /
                            component.v_samp_factor * component.v_samp_factor;
      bytes += across * down * sizeof(JBLOCK);
    }
  }
  return bytes;
}

// Asks the gate, when there is one, whether the decode may go on; false when it may not.
bool admitted(JpegDecode& decode, const DecodeNeed& need) {
  if (decode.gate == nullptr || !*decode.gate) return true;
  Status answer = (*decode.gate)(need);
  if (answer) return true;
  decode.refusal = answer.take_error();
  return false;
}

// Adobe files store CMYK inverted; others store it plain.
void cmyk_row_to_rgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[0] = static_cast<uint8_t>((c * k + 127) / 255);
    rgb[1] = static_cast<uint8_t>((m * k + 127) / 255);
    rgb[2] = static_cast<uint8_t>((y * k + 127) / 255);
  }
}

enum class Outcome { Decoded, Failed, TooLarge, Refused };

// Only trivially destructible locals below: the library may jump out of any call.
Outcome run_decoder(JpegDecode& decode) {
  jpeg_decompress_struct& info = decode.info;
  if (setjmp(decode.jump) != 0) {
    // Once every row is in, only damage or a failed read undoes the photo: what the library
    // cannot make sense of after the image data is not the photo's.
    return decode.rows_in && !decode.damaged && !decode.read_failure ? Outcome::Decoded : Outcome::Failed;
  }

  jpeg_create_decompress(&info);
  use_file_source(decode);
  jpeg_read_header(&info, TRUE);
  decode.in_header = false;
  note_scan(decode);

  bool cmyk = false;
  if (info.num_components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    info.out_color_space = JCS_CMYK;
    cmyk = true;
  } else {
    info.out_color_space = JCS_RGB;
  }
  const PixelLayout layout = info.num_components == 1 ? PixelLayout::L8 : PixelLayout::Rgb8;
  const uint64_t needed = decoded_size(info.image_width, info.image_height, layout);
  if (needed > kDecodedSizeLimit) return Outcome::TooLarge;
  info.mem->max_memory_to_use = static_cast<long>(kDecodedSizeLimit - needed);
  if (!admitted(decode, DecodeNeed{info.image_width, info.image_height, layout, decoder_bytes(info)})) {
    return Outcome::Refused;
  }

  // A file of several scans is read whole before any row is made (as the library does
  // itself), scan by scan, so that what each scan brings is known.
  const bool several_scans = jpeg_has_multiple_scans(&info);
  info.buffered_image = several_scans ? TRUE : FALSE;
  jpeg_start_decompress(&info);
  if (several_scans) {
    for (;;) {
      const int status = jpeg_consume_input(&info);
      if (status == JPEG_REACHED_EOI) break;
      if (status == JPEG_REACHED_SOS) note_scan(decode);
      if (status == JPEG_SUSPENDED) fail_with(reinterpret_cast<j_common_ptr>(&info), JWRN_JPEG_EOF);
    }
    if (!every_coefficient_complete(decode)) {
      fail_with(reinterpret_cast<j_common_ptr>(&info), decode.ran_out ? JWRN_JPEG_EOF : JWRN_HIT_MARKER);
    }
    jpeg_start_output(&info, info.input_scan_number);
  }
  const uint32_t width = info.output_width;
  const uint32_t height = info.output_height;
  reshape_image(*decode.image, width, height, layout);
  const size_t stride = size_t{width} * channel_count(layout);
  if (cmyk) decode.cmyk_row.resize(size_t{width} * 4);

  while (info.output_scanline < height) {
    uint8_t* target = decode.image->samples8.data() + stride * info.output_scanline;
    if (cmyk) {
      JSAMPROW row = decode.cmyk_row.data();
      if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
      cmyk_row_to_rgb(decode.cmyk_row.data(), target, width, info.saw_Adobe_marker);
    } else {
      JSAMPROW rows[16];
      const uint32_t count = std::min<uint32_t>(16, height - info.output_scanline);
      for (uint32_t r = 0; r < count; ++r) rows[r] = target + stride * r;
      if (jpeg_read_scanlines(&info, rows, count) == 0) break;
    }
  }
  // A file of one scan is read on to its end marker, for what its data leaves over: a run of
  // zeros decodes as image data to the last row and shows only there.
  decode.rows_in = true;
  if (!several_scans) jpeg_finish_decompress(&info);
  return Outcome::Decoded;
}

std::string failure_text(const JpegDecode& decode) {
  if (decode.failure_code == JERR_OUT_OF_MEMORY || decode.failure_code == JERR_NO_BACKING_STORE) {
    return kMemoryLimitText;
  }
  if (decode.message[0] == '\0') return "Format error decoding Jpeg";
  return std::string("Format error decoding Jpeg: ") + decode.message;
}

}  // namespace

Status decode_jpeg_file(const Fd& file, DecodedImage& image, const DecodeGate& gate) {
  auto decode = std::make_unique<JpegDecode>();
  decode->info.err = jpeg_std_error(&decode->errors);
  decode->errors.error_exit = on_error_exit;
  decode->errors.emit_message = on_emit_message;
  decode->errors.output_message = on_output_message;
  decode->info.client_data = decode.get();
  decode->image = &image;
  decode->file = &file;
  decode->gate = &gate;

  const Outcome outcome = run_decoder(*decode);
  jpeg_destroy_decompress(&decode->info);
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
  if (decode->read_failure) return std::move(*decode->read_failure);
  return error(failure_text(*decode));
}

}  // namespace velmora::imaging
