#include "compress/photo_workspace.h"

#include "compress/image_internal.h"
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

bool same_size(const DecodedImage& image, imaging::Extent size) {
  return image.width == size.width && image.height == size.height;
}

}  // namespace

Result<uint32_t> load_stored_photo(const std::string& path, PhotoWorkspace& ws) {
  const uint32_t orientation = read_orientation(path);
  Status opened = imaging::open_image_into(path, ws.stored);
  if (!opened) return error(to_valid_utf8(path) + ": " + opened.error());
  return orientation;
}

const DecodedImage& fit_upright(PhotoWorkspace& ws, uint32_t orientation, FitRule rule) {
  return fit_upright(ws.stored, orientation, rule, ws);
}

const DecodedImage& fit_upright(const DecodedImage& stored, uint32_t orientation, FitRule rule,
                                PhotoWorkspace& ws) {
  const bool turns = orientation >= 2 && orientation <= 8;
  const bool swaps = orientation >= 5 && orientation <= 8;
  const uint32_t upright_w = swaps ? stored.height : stored.width;
  const uint32_t upright_h = swaps ? stored.width : stored.height;
  const imaging::Extent box = rule.kind == FitRule::Kind::width
                                  ? imaging::width_bound(std::min(upright_w, rule.limit))
                                  : imaging::square_bound(upright_w, upright_h, rule.limit);
  const imaging::Extent upright = imaging::fit_extent(upright_w, upright_h, box.width, box.height);
  const imaging::Extent target = swaps ? imaging::Extent{upright.height, upright.width} : upright;

  const DecodedImage* sized = &stored;
  if (!same_size(stored, target)) {
    imaging::resize_into(stored, target, ws.sized, ws.row);
    sized = &ws.sized;
  }
  if (!turns) return *sized;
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
