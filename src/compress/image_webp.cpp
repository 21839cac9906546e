// Writing an image as one lossy WebP file through libwebp's advanced interface.
#include <webp/encode.h>
#include <webp/types.h>

#include <cmath>

#include "compress/image_internal.h"
#include "compress/image_pipeline.h"

namespace velmora {
namespace {

const char* encoding_error_name(WebPEncodingError code) {
  switch (code) {
    case VP8_ENC_OK: return "VP8_ENC_OK";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "VP8_ENC_ERROR_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "VP8_ENC_ERROR_NULL_PARAMETER";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "VP8_ENC_ERROR_INVALID_CONFIGURATION";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "VP8_ENC_ERROR_BAD_DIMENSION";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "VP8_ENC_ERROR_PARTITION0_OVERFLOW";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "VP8_ENC_ERROR_PARTITION_OVERFLOW";
    case VP8_ENC_ERROR_BAD_WRITE: return "VP8_ENC_ERROR_BAD_WRITE";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "VP8_ENC_ERROR_FILE_TOO_BIG";
    case VP8_ENC_ERROR_USER_ABORT: return "VP8_ENC_ERROR_USER_ABORT";
    case VP8_ENC_ERROR_LAST: return "VP8_ENC_ERROR_LAST";
  }
  return "VP8_ENC_ERROR_LAST";
}

constexpr const char* kVersionMismatchText = "libwebp encoder version mismatch";

}  // namespace

namespace imaging {

Result<std::vector<uint8_t>> encode_webp(const DecodedImage& image, float quality, std::vector<uint8_t>& scratch) {
  const uint8_t* rgb = rgb8_rows(image, scratch);

  WebPConfig config;
  if (!WebPConfigInitInternal(&config, WEBP_PRESET_DEFAULT, 75.f, WEBP_ENCODER_ABI_VERSION)) {
    return error(kVersionMismatchText);
  }
  config.lossless = 0;
  config.alpha_compression = 1;
  config.quality = quality;

  WebPPicture picture;
  if (!WebPPictureInitInternal(&picture, WEBP_ENCODER_ABI_VERSION)) return error(kVersionMismatchText);
  picture.use_argb = 1;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // A failed import leaves the picture empty, and the encoder then reports why.
  WebPPictureImportRGB(&picture, rgb, static_cast<int>(image.width * 3));

  // The library's range check lets NaN through, and the encoder would then
  // convert it to an integer; refuse it the same way.
  if (!WebPValidateConfig(&config) || std::isnan(quality)) {
    WebPPictureFree(&picture);
    return error("VP8_ENC_ERROR_INVALID_CONFIGURATION");
  }

  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) {
    const WebPEncodingError code = picture.error_code;
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    return error(encoding_error_name(code));
  }
  WebPPictureFree(&picture);
  std::vector<uint8_t> bytes(writer.mem, writer.mem + writer.size);
  WebPFree(writer.mem);
  return bytes;
}

}  // namespace imaging

Status save_webp(const DecodedImage& image, float quality, const Fd& folder, std::string_view name) {
  std::vector<uint8_t> scratch;
  Result<std::vector<uint8_t>> bytes = imaging::encode_webp(image, quality, scratch);
  if (!bytes) return bytes.take_error();
  return replace_file(folder, name, *bytes);
}

}  // namespace velmora
