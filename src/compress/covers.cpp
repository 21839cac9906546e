#include "compress/covers.h"

#include "compress/file_system.h"
#include "compress/image_pipeline.h"
#include "compress/temp_paths.h"
#include "platform/clock.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"

namespace velmora {
namespace {

// The full-size upright image is freed before the cover is encoded.
Result<DecodedImage> load_cover_image(const std::string& src_path) {
  Result<DecodedImage> upright = load_upright_image(src_path);
  if (!upright) return upright.take_error();
  return fit_into_square(*upright, kCoverMaxSide);
}

}  // namespace

Result<std::string> compress_cover(const std::string& folder, const std::string& src_path) {
  const std::string temp = temp_folder_of(folder);
  Status made = create_folder_tree(temp);
  if (!made) return made.take_error();

  Result<DecodedImage> cover = load_cover_image(src_path);
  if (!cover) return cover.take_error();
  Status saved = save_webp(*cover, kCoverQuality, join_path(temp, kCoverFileName));
  if (!saved) return saved.take_error();
  return std::string(kCoverFileName);
}

Result<std::string> compress_cover_temp(const std::string& src_path) {
  const std::string base =
      join_path(user_temp_dir(), "brindle_cover_" + std::to_string(unix_time_nanos()));
  const std::string base_text = to_valid_utf8(base);
  Result<std::string> cover = compress_cover(base_text, src_path);
  if (!cover) return cover.take_error();
  return base_text;
}

}  // namespace velmora
