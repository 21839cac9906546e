#include "compress/covers.h"

#include "compress/file_system.h"
#include "compress/photo_workspace.h"
#include "compress/temp_paths.h"
#include "platform/clock.h"
#include "platform/temp_dir.h"
#include "platform/utf8.h"

namespace velmora {
Result<std::string> compress_cover(const std::string& folder, const std::string& src_path) {
  const std::string temp = temp_folder_of(folder);
  Status made = create_folder_tree(temp);
  if (!made) return made.take_error();

  PhotoWorkspace ws;
  Result<uint32_t> orientation = load_stored_photo(src_path, ws);
  if (!orientation) return orientation.take_error();
  const DecodedImage& cover = fit_upright(ws, *orientation, {FitRule::Kind::square, kCoverMaxSide});
  // The full-size image is freed before the cover is encoded.
  if (&cover != &ws.stored) ws.stored = DecodedImage{};

  const std::string path = join_path(temp, kCoverFileName);
  Status parent = make_parent_folder(path);
  if (!parent) return parent.take_error();
  Result<std::vector<uint8_t>> bytes = encode_photo_webp(cover, kCoverQuality, ws);
  if (!bytes) return bytes.take_error();
  Status saved = write_webp_file(path, *bytes);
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
