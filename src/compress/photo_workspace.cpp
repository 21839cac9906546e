#include "compress/photo_workspace.h"

#include "compress/image_internal.h"
#include "host/given_paths.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

// A 44-megapixel RGB photo; larger buffers are not kept for the next photo.
constexpr size_t kKeptBufferBytes = size_t{128} << 20;

template <typename V>
void drop_if_large(V& samples) {
  if (samples.capacity() * sizeof(typename V::value_type) > kKeptBufferBytes) V().swap(samples);
}

void drop_if_large(DecodedImage& image) {
  drop_if_large(image.samples8);
  drop_if_large(image.samples16);
}

// libwebp's own memory while it encodes a picture, per pixel of the picture (16 to 21 bytes
// were measured on photo-like pictures at the job's qualities), and besides.
constexpr uint64_t kEncoderBytesPerPixel = 24;
constexpr uint64_t kEncoderBytes = uint64_t{1} << 20;

// How fit_upright makes a size of a stored image: the size resized to, still as stored, and
// whether it resizes and turns.
struct FitPlan {
  imaging::Extent target;
  bool resizes = false;
  bool turns = false;
};

FitPlan plan_fit(uint32_t width, uint32_t height, uint32_t orientation, FitRule rule) {
  const bool turns = orientation >= 2 && orientation <= 8;
  const bool swaps = orientation >= 5 && orientation <= 8;
  const uint32_t upright_w = swaps ? height : width;
  const uint32_t upright_h = swaps ? width : height;
  const imaging::Extent box = rule.kind == FitRule::Kind::width
                                  ? imaging::width_bound(std::min(upright_w, rule.limit))
                                  : imaging::square_bound(upright_w, upright_h, rule.limit);
  const imaging::Extent upright = imaging::fit_extent(upright_w, upright_h, box.width, box.height);
  const imaging::Extent target = swaps ? imaging::Extent{upright.height, upright.width} : upright;
  return FitPlan{target, target.width != width || target.height != height, turns};
}

}  // namespace

Error photo_failure(const std::string& path, const std::string& text) {
  return error(to_valid_utf8(path) + ": " + text);
}

Result<uint32_t> load_walked_photo(const std::string& path, WalkedPath& walked, PhotoWorkspace& ws,
                                   const AdmitPhoto& admit) {
  if (!walked.reached) return photo_failure(path, walk_failure(walked).text);
  // Each read opens the file for itself, the orientation's closed before the pixels' opens.
  uint32_t orientation = 1;
  if (Result<Fd> file = open_reached(walked, OpenMode::read)) orientation = read_orientation(*file);
  imaging::DecodeGate gate;
  if (admit) gate = [&](const imaging::DecodeNeed& need) { return admit(need, orientation); };
  Result<Fd> file = open_reached(walked, OpenMode::read);
  if (!file) return photo_failure(path, file.error());
  Status decoded = imaging::decode_image_file(*file, path, ws.stored, gate);
  if (!decoded) return photo_failure(path, decoded.error());
  return orientation;
}

uint64_t size_making_bytes(const imaging::DecodeNeed& stored, uint32_t orientation, FitRule rule) {
  const FitPlan plan = plan_fit(stored.width, stored.height, orientation, rule);
  const uint64_t pixels = uint64_t{plan.target.width} * plan.target.height;
  const uint64_t channels = channel_count(stored.layout);
  const uint64_t pixel_bytes = bytes_per_pixel(stored.layout);
  uint64_t bytes = pixels * kEncoderBytesPerPixel + kEncoderBytes;
  if (plan.resizes) {
    bytes += pixels * pixel_bytes;  // the resized image
    // One float row of the intermediate and one of sums, and the filter taps of both passes.
    bytes += (uint64_t{stored.width} * channels + 3 + uint64_t{plan.target.width} * channels) * sizeof(float);
    bytes += uint64_t{32} * (uint64_t{stored.width} + stored.height + plan.target.width + plan.target.height);
  }
  if (plan.turns) bytes += pixels * pixel_bytes;
  if (stored.layout != PixelLayout::Rgb8) bytes += pixels * 3;  // the encoder's RGB copy
  return bytes;
}

const DecodedImage& fit_upright(PhotoWorkspace& ws, uint32_t orientation, FitRule rule) {
  return fit_upright(ws.stored, orientation, rule, ws);
}

const DecodedImage& fit_upright(const DecodedImage& stored, uint32_t orientation, FitRule rule,
                                PhotoWorkspace& ws) {
  const FitPlan plan = plan_fit(stored.width, stored.height, orientation, rule);
  const DecodedImage* sized = &stored;
  if (plan.resizes) {
    imaging::resize_into(stored, plan.target, ws.sized, ws.row);
    sized = &ws.sized;
  }
  if (!plan.turns) return *sized;
  imaging::orient_into(*sized, orientation, ws.upright);
  return ws.upright;
}

Result<std::vector<uint8_t>> encode_photo_webp(const DecodedImage& image, float quality, PhotoWorkspace& ws) {
  return imaging::encode_webp(image, quality, ws.rgb);
}

void trim_workspace(PhotoWorkspace& ws) {
  drop_if_large(ws.stored);
  drop_if_large(ws.sized);
  drop_if_large(ws.upright);
  drop_if_large(ws.rgb);
  drop_if_large(ws.row);
}

}  // namespace velmora
